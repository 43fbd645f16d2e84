/*
 * Turns the star's parameters into geometry in render pixels and tells, pixel by pixel, how deep a
 * point lies inside. The constructor fixes the centre, the turn, the outline and the depth used to
 * normalise the fill. depthAt() then carries a pixel into the star's own turned frame and measures
 * it against one corner's wedge, or against the whole curve list for Irregular stars.
 */
#include "effects/star/StarShape.h"

#include "effects/frame/EffectMath.h"
#include "effects/frame/EffectParameterReader.h"
#include "effects/star/StarFilter.h"
#include "effects/star/StarGeometry.h"
#include "effects/star/StarValue.h"
#include "image/math/StableMath.h"

#include <algorithm>
#include <cmath>

namespace lustrane {

namespace {
constexpr double kTwoPi = 6.283185307;
} // namespace

StarShape::StarShape(const ParameterMap& parameters, const Rect& area, const Rect& sizeBasis, double scale) {
    using F = StarFilter;
    const EffectParameterReader reader(parameters, sizeBasis, scale);
    m_type = reader.choice(F::kType);
    StarValue v(reader.text(F::kPlacement));
    // Clamped before any length is taken, so the conversions below see only known units and
    // bounded values.
    v.clamp();
    const int n = reader.integer(F::kSides);
    m_corners = 2 * n;
    // The angle of one wedge, two for each side: 5 sides make 10 wedges of 36 degrees.
    const double a = kTwoPi / m_corners;
    const double r = v.radiusInPixels(sizeBasis, scale);
    const int indentation = reader.integer(F::kIndentation);
    const int flat = reader.integer(F::kFlattenTips);
    // At indentation 0 the valley lies on the straight line between neighbouring tips, at r ·
    // cos(a); at 100 it lies at 0.2 r. With r = 100, 5 sides and indentation 50 it is about 50.5.
    const double valley = r * stableCos(a) + (0.2 * r - r * stableCos(a)) * indentation * 0.01;
    m_tipRadius = r;
    // A tip widened sideways by up to r · tan(a) still lies within r / cos(a), so this cutoff is
    // wider than the tip radius: 1.236 r for 5 sides.
    m_maxRadius = r / stableCos(a);
    const Vector2<double> shift =
        polarToVector(v.distanceInPixels(sizeBasis, scale), v.centerDirection * 0.017453292);
    // The right edge is exclusive, hence the - 1: an area from 0 to 100 has its centre at 49.5,
    // midway between pixels 0 and 99.
    m_cx = (area.right - area.left - 1) * 0.5 + area.left + shift.x;
    m_cy = (area.bottom - area.top - 1) * 0.5 + area.top + shift.y;
    // The orientation is negated because depthAt() turns the pixel back into the star's frame
    // instead of turning the star.
    m_turn = (0.001 - v.orientation) * 0.017453292;

    // tan(a) times a distance is the wedge's width there, so a gap of 100 takes 0.45 of the width
    // at the valley: about 16.3 pixels for 5 sides and a valley of 50.
    double gap = stableTan(a) * valley * reader.integer(F::kGap) * 0.01 * 0.9 * 0.5;
    double flatWidth = stableTan(a) * r * flat * 0.01 * 0.9 * 0.5;
    double bulge = indentation == 0 && flat == 0 ? 0.0 : reader.integer(F::kBulge) * 0.02;
    const int irregular = reader.integer(F::kIrregularity);
    // Zero stays exactly regular, while 1 already jumps to 0.0595 and 100 gives 1.
    double irregularity = irregular < 1 ? 0.0 : irregular * 0.0095 + 0.05;
    double alternation = reader.integer(F::kAlternation) * 0.01;
    if (m_type == F::kClassic)
        bulge = gap = flatWidth = 0.0;
    // Values stored for controls that this type does not use must not bend its outline, so they
    // are cleared before it is built.
    if (m_type != F::kIrregular)
        irregularity = alternation = 0.0;
    m_outline = buildStarOutline(n, valley, r, gap, flatWidth, bulge, irregularity, reader.integer(F::kSeed),
                                 alternation);

    // The depth where the fill reaches its inner end: the centre's distance from the first edge
    // line for Classic, the nearest valley for Irregular, whose corners can differ, and the common
    // valley distance otherwise.
    const StarCorner& first = m_outline.corners.front();
    if (m_type == F::kClassic) {
        m_depth = distanceToLine(Vector2<double>(0.0, 0.0), first.valley, first.valley - first.tip);
    } else if (m_type == F::kIrregular) {
        m_depth = first.valley.length();
        for (const StarCorner& c : m_outline.corners) {
            m_curves.appendAll(c.curves);
            m_depth = std::min(m_depth, c.valley.length());
        }
    } else {
        m_depth = valley;
    }
}

bool StarShape::depthAt(std::int32_t x, std::int32_t y, double& depth, double& radius) const {
    Vector2<double> w(x - m_cx, y - m_cy);
    const bool irregular = m_type == StarFilter::kIrregular;
    // The centre pixel gets an angle of its own.
    if (!irregular && w.length() < 1.0)
        w.x = 0.01;
    // The angle only for pixels the star can reach (a fifth of the benchmark's lie beyond it).
    radius = lengthOf(w);
    if (radius > m_maxRadius)
        return false;
    // The angle is brought into one turn because the wedge index is computed from it.
    double theta = angleOf(w) + m_turn;
    if (theta >= kTwoPi)
        theta -= kTwoPi;
    if (theta < 0.0)
        theta += kTwoPi;
    theta = clampValue(theta, 0.0, kTwoPi);
    const Vector2<double> p = polarToVector(radius, theta);
    if (irregular) {
        bool inside = false;
        depth = m_curves.signedDistance(p, QuadraticBezierConnectedCurveList::InsideDistance, inside);
        return inside;
    }
    // The divisor is slightly larger than kTwoPi, so an angle at the upper clamp still falls into
    // the last wedge; the min holds it there in any case. With 10 corners an angle of 1.0 gives
    // wedge 1.
    const int k = std::min(m_corners - 1, static_cast<int>(std::floor(theta / 6.283185308 * m_corners)));
    const StarCorner& corner = m_outline.corners[static_cast<std::size_t>(k)];
    depth =
        m_type == StarFilter::kClassic ? classicCornerDistance(corner, p) : curvyCornerDistance(corner, p);
    // A NaN depth counts as inside, as any depth but 0.
    return depth != 0.0;
}

} // namespace lustrane
