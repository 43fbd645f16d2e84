#pragma once

#include "effects/brickwall/BrickWallRows.h"
#include "effects/brickwall/BrickWallSettings.h"
#include "image/Image.h"
#include "image/Pixel.h"
#include "image/PixelFormat.h"
#include "renderkit/shading/LightSource.h"
#include "renderkit/shading/SampleFractions.h"

#include <cstdint>

namespace lustrane {

// The wall's fixed top light, applied a row at a time: the slope of the
// height field lights or darkens the colours, lower relief a little less
// lit (ambient), and an optional highlight.
template <class T> class BrickWallShading {
public:
    // maxHeight: the wall's highest relief, which the ambient term measures against.
    BrickWallShading(const BrickWallSettings& settings, const PixelFormat& format, double maxHeight);

    // count pixels of a row: the heights above, of and below the row from one
    // pixel left of the first (slopes read both neighbours), the colours src,
    // the shaded samples into dst.
    void shadeRow(const float* above, const float* here, const float* below, const T* src, int count, T* dst);
    // Row y of the rows' area into out, once the rows hold the heights of row y + 1.
    void shade(const BrickWallRows<T>& rows, int y, Image<T>& out) {
        shadeRow(rows.heights(y - 1), rows.heights(y), rows.heights(y + 1), rows.colours(y),
                 rows.area().width(), out.pixelPtr(rows.area().left, y));
    }

private:
    // The same for a number of channels that is a constant where it is
    // common, so that the sample loops unroll.
    template <class Channels>
    void shadePixels(const float* above, const float* here, const float* below, const T* src, int count,
                     T* dst, Channels channels);

    const PixelFormat m_format;
    const double m_maxHeight;
    const LightSource<double> m_light;
    Pixel<double> m_highlight;
    Pixel<double> m_shadow;
    Pixel<double> m_shade;
    bool m_highlights;
    // Without alpha or highlight every sample is shaded alike, by a map that depends only on the
    // slope and the height; along a run of one slope and height (a flat face) it is remembered.
    bool m_remember;
    SampleShadeMemo<T> m_memo;
    double m_keySx;
    double m_keySy;
    float m_keyHeight;
    SampleFractions<T, double> m_levels;
};

extern template class BrickWallShading<uchar>;
extern template class BrickWallShading<ushort>;

} // namespace lustrane
