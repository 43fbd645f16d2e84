#pragma once

#include "effects/stonewall/StoneRecord.h"
#include "effects/stonewall/StoneWallSettings.h"
#include "image/Pixel.h"
#include "image/geometry/Rect.h"
#include "render/RenderContext.h"
#include "renderkit/fields/CellField.h"
#include "renderkit/fields/FBMField.h"
#include "renderkit/fields/NoiseField.h"

#include <vector>

namespace lustrane {

// The wall's height at e render pixels from the cell border, with a joint of half-width j and the
// stone's own surface at hs: the stone's within it, 0 in a flat joint, and in a rounded one a
// parabola from hs down to 0 on the border. A stone's edge rises over one pixel.
inline double stoneWallHeight(double e, double j, double hs, bool flat) {
    const double m = e - j < 0 ? 0.0 : (e - j < 1 ? e - j : 1.0);
    const double k = j + 0.5;
    const double eh = m < 1 ? (flat ? 0.0 : 1.0) * hs / (k * k) * e * e : 0.0;
    return eh + (hs - eh) * m;
}

// The wall's heights over a task's area grown by one pixel (the lighting's slopes read the
// neighbours) and its unlit colours over the area itself, a row at a time. The fields, the
// stone cache and the scratch are the task's own.
template <class T> class StoneWallSurface {
public:
    StoneWallSurface(const StoneWallSettings& settings, const RenderContext<T>& context,
                     const PixelFormat& format, const Rect& area);

    const Rect& area() const { return m_area; }
    const Rect& grown() const { return m_grown; }
    // The height unit: half a cell's height, plus one.
    double heightUnit() const { return m_a; }
    double cellWidth() const { return m_cells.cellWidth; }
    double cellHeight() const { return m_cells.cellHeight; }

    // Heights of row y of the grown area and, inside the area, its colours.
    void computeRow(int y);

    // Row y of the heights from grown().left, and of the colours from area().left.
    const float* heights(int y) const {
        return m_heights.data() + static_cast<std::size_t>(y - m_grown.top) * m_grown.width();
    }
    const T* colours(int y) const {
        return m_colours.data() + static_cast<std::size_t>(y - m_area.top) * m_area.width() * m_channels;
    }

private:
    // Where each pixel's perturbed point lies among the stones.
    void locateRow(int y);
    // The stones' texture, read along each stone's own direction.
    void textureRow();
    void writeRow(int y);

    const Rect m_area;
    const Rect m_grown;
    const int m_gw;
    const int m_channels;
    CellField m_cells;
    double m_ch = 1.0; // cell height, render pixels
    double m_a = 1.0;  // height unit
    double m_j = 0.0;  // the mortar's half-width
    double m_speckle = 0.0, m_grain = 0.0, m_sh = 0.0;
    bool m_flat = false;
    bool m_seamless = false;
    Pixel<T> m_mortar;
    Pixel<T> m_stone;
    FBMField<double> m_edge;
    FBMField<double> m_warp;
    NoiseField<double> m_speckleField;
    FBMField<double> m_texture;
    StoneCache<T> m_cache;

    // Per pixel of a row of the grown area.
    std::vector<double> m_dx, m_dy, m_edgeDistance, m_px, m_py, m_f1, m_f2, m_rotX, m_rotY, m_ux, m_uy, m_wx,
        m_wy, m_tex, m_noise;
    std::vector<const StoneRecord<T>*> m_records;
    std::vector<float> m_heights;
    std::vector<T> m_colours;
};

extern template class StoneWallSurface<uchar>;
extern template class StoneWallSurface<ushort>;

} // namespace lustrane
