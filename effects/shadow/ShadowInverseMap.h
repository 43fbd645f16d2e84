#pragma once

#include "image/geometry/Rect.h"

namespace lustrane {

// The inverse of the bilinear map of a source rectangle onto the shadow's
// quadrilateral: for an output point, the source point that lands there.
class ShadowInverseMap {
public:
    ShadowInverseMap() = default;
    // corners: c0..c3 (top-left, top-right, bottom-left, bottom-right) of source.
    ShadowInverseMap(const double corners[4][2], const Rect& source);

    // False where the point lies beyond the crossing of two opposite edges'
    // lines, where the map has no inverse, or where the answer is not finite.
    bool sourcePoint(double x, double y, double out[2]) const;

private:
    double m_c[4][2] = {};
    double m_e[2] = {}, m_f[2] = {}, m_k[2] = {};
    double m_left = 0, m_bottom = 0, m_width = 0, m_height = 0;
    bool m_orientation = false;
    bool m_valid = false;
};

} // namespace lustrane
