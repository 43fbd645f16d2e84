#pragma once

#include "effects/star/StarOutline.h"
#include "filter/ParameterMap.h"
#include "image/geometry/Rect.h"
#include "image/geometry/Vector2.h"

#include <cstdint>

namespace lustrane {

// The star one render draws: where it sits, its outline and how deep a point lies in it, made once
// from the parameters on the driver's thread and read by every task.
class StarShape {
public:
    // area: the output area at render scale; sizeBasis: the rectangle adaptive sizes refer to;
    // scale: full-size pixels per render pixel.
    StarShape(const ParameterMap& parameters, const Rect& area, const Rect& sizeBasis, double scale);

    // The pixel's depth inside the star (0 or less: outside) and its distance from the centre;
    // false when the pixel lies outside.
    bool depthAt(std::int32_t x, std::int32_t y, double& depth, double& radius) const;

    std::int32_t type() const { return m_type; }
    const StarOutline& outline() const { return m_outline; }
    double tipRadius() const { return m_tipRadius; }
    double depthNormaliser() const { return m_depth; }
    double centreX() const { return m_cx; }
    double centreY() const { return m_cy; }

private:
    std::int32_t m_type = 0;
    int m_corners = 0;
    double m_tipRadius = 1.0;
    double m_maxRadius = 1.0;
    double m_cx = 0.0, m_cy = 0.0;
    double m_turn = 0.0;
    double m_depth = 1.0;
    StarOutline m_outline;
    QuadraticBezierConnectedCurveList m_curves; // the whole outline, for Irregular stars
};

} // namespace lustrane
