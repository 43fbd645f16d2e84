#pragma once

#include "effects/wood/WoodPattern.h"
#include "effects/wood/WoodRenderData.h"
#include "image/Image.h"
#include "image/Pixel.h"
#include "renderkit/shading/LightSource.h"

namespace lustrane {

// Colours a pixel between pulp, bark and deep bark by its ring value, darkens the seams between
// boards, and shades it under a fixed light from the slope of the heights.
template <class T> class WoodShading {
public:
    // imageBounds: the rectangle whose diagonal adaptive sizes refer to; scale: full-size pixels per
    // render pixel.
    WoodShading(const WoodPattern& pattern, const PixelFormat& format, const Rect& imageBounds, double scale);

    // Pixels [left, right) of row y of out, which the rings cover grown by one.
    void shadeRow(const WoodRings& rings, std::int32_t y, std::int32_t left, std::int32_t right,
                  Image<T>& out);

    // The colour of ring value v, before seams and light.
    void ringColour(double v, Pixel<double>& out) const;
    double reliefGain() const { return m_gain; }

private:
    const WoodPattern& m_pattern;
    PixelFormat m_format;
    Pixel<double> m_pulp, m_bark, m_deep, m_black, m_colour;
    Pixel<double> m_shaded, m_shadow;
    LightSource<double> m_light;
    double m_gain = 0.5;
    double m_ambient = 0.0;
};

extern template class WoodShading<uchar>;
extern template class WoodShading<ushort>;

} // namespace lustrane
