/*
 * Computes the wood pattern as numbers per pixel: a ring value, a height and a seam weight. The
 * constructor fits angle and ring thickness first, because the fields, the axis, the knots and the
 * boards are all sized by that fit. After that ringValue, called through ringRow, shifts a point
 * by its board's draw, turns it into the trunk's frame, counts rings from the axis, adds the knots
 * and lays the grain on top. These methods are const and only read the prepared members.
 */
#include "effects/wood/WoodPattern.h"

#include "effects/frame/EffectMath.h"
#include "filter/values/FourCC.h"
#include "image/math/StableMath.h"
#include "renderkit/fields/PeriodicBands.h"

#include <algorithm>
#include <cmath>

namespace lustrane {

namespace {

constexpr double kDegree = 0.017453292;

WoodVector3 normalised(const WoodVector3& v) {
    const double l = std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z);
    // A vector of almost no length has no direction; the x axis stands in rather than a division
    // by about 0.
    if (l < 1e-10)
        return WoodVector3{1.0, 0.0, 0.0};
    return WoodVector3{v.x / l, v.y / l, v.z / l};
}

// The distance of (x, y, 0) from the line through origin along the unit direction.
double lineDistance(const WoodVector3& origin, const WoodVector3& direction, double x, double y) {
    const double dx = x - origin.x, dy = y - origin.y, dz = -origin.z;
    const double t = dx * direction.x + dy * direction.y + dz * direction.z;
    const double ex = dx - t * direction.x, ey = dy - t * direction.y, ez = dz - t * direction.z;
    return std::sqrt(ex * ex + ey * ey + ez * ez);
}

// The sum is made unsigned so that it wraps; signed overflow would be undefined for a seed near
// the top of the range.
std::int32_t addSeeds(std::int32_t a, std::int32_t b) {
    return static_cast<std::int32_t>(static_cast<std::uint32_t>(a) + static_cast<std::uint32_t>(b));
}

} // namespace

WoodVector3 rotateAboutZ(const WoodVector3& v, double phi) {
    const double c = stableCos(phi), s = stableSin(phi);
    return WoodVector3{v.x * c + v.y * s, -v.x * s + v.y * c, v.z};
}

void TrunkAxis::set(const WoodVector3& o, const WoodVector3& d, double ringThickness, double scale) {
    // Full-size pixels become render pixels here, the ring thickness too, so distance / ringUnit
    // counts the same rings at any scale.
    origin = WoodVector3{o.x / scale, o.y / scale, o.z / scale};
    direction = normalised(d);
    ringUnit = ringThickness / scale;
}

double TrunkAxis::distance(double x, double y) const {
    return lineDistance(origin, direction, x, y);
}

void WoodKnot::set(const WoodVector3& c, const WoodVector3& d, double r, double k, double scale) {
    centre = WoodVector3{c.x / scale, c.y / scale, c.z / scale};
    direction = normalised(d);
    radius = r / scale;
    strength = k;
}

WoodKnot::Influence WoodKnot::influence(double x, double y) const {
    // rho is 1 where the distance equals strength * radius; there the swelling has fallen to
    // strength / e. The core weight is gone by 1.4 and the smoothing weight by 1.7.
    const double rho = lineDistance(centre, direction, x, y) / (strength * radius);
    Influence i;
    i.value = strength * stableExp(-rho * rho);
    i.coreWeight = 0.7 * (1.0 - smoothStep(1.2, 1.4, rho));
    i.smoothingWeight = 0.9 * (1.0 - smoothStep(1.0, 1.7, rho));
    return i;
}

WoodFit fitWood(const WoodSettings& s, double sw, double sh) {
    WoodFit f;
    f.ringThickness = s.ringThickness;
    f.theta = s.orientation * kDegree;
    // Panels win over seamless and snap the rings to right angles: an orientation of 100 becomes
    // 90, which also swaps the boards' axes.
    if (s.panels) {
        const int q = roundToInt(s.orientation / 90.0) * 90;
        f.theta = q * kDegree;
        f.swapAxes = q == 90 || q == 270;
    } else if (s.seamless) {
        const double t = f.ringThickness;
        const int nx = roundToInt(stableSin(f.theta) * sw / t);
        const int ny = roundToInt(stableCos(f.theta) * sh / t);
        if (nx == 0) {
            // A ring thicker than twice the height would round to no ring at all: keep one.
            f.ringThickness = sh / std::max(1, roundToInt(sh / t));
            f.theta = 0.0;
        } else if (ny != 0) {
            // Whole ring counts in both directions fix the angle and thickness. For 400 x 400,
            // thickness 30 and 45 degrees, 9.43 rounds to 9 both ways: the angle stays 45 and the
            // thickness becomes 31.43.
            f.theta = stableAtan(sh * nx / (ny * sw));
            f.ringThickness = sw * stableSin(f.theta) / nx;
        } else {
            // nx is not 0 here, so sw / t rounds to at least 1 and the division holds.
            f.ringThickness = sw / roundToInt(sw / t);
            f.theta = 1.570796327;
        }
    }
    return f;
}

WoodPattern::WoodPattern(const WoodSettings& s, const Rect& selection, const Rect& area, double scale)
    : m_settings(s) {
    const double sw = selection.width(), sh = selection.height();
    m_fit = fitWood(s, sw, sh);
    const double t = m_fit.ringThickness;
    m_cos = stableCos(m_fit.theta);
    m_sin = stableSin(m_fit.theta);
    m_centreX = (area.right - area.left - 1) * 0.5 + area.left;
    m_centreY = (area.bottom - area.top - 1) * 0.5 + area.top;
    const TileSize tile{selection.width(), selection.height()};
    const TileSize swapped{selection.height(), selection.width()};

    m_variation = std::make_unique<FBMField<double>>(
        CellSize{15 * t, 15 * t}, s.variationAmount / 40.0, s.seed,
        0.01 * s.variationRoughness / (0.01 * s.variationAmount + 1), scale, s.seamless, tile, true);

    // Grain size 40 on rings of 20 gives b = 0.15 * 20 = 3; with aspect 5 the cell is 15 x 3.
    const double b = (0.25 * s.grainSize / 100 + 0.05) * t;
    // The grain is read at the turned point, so a seamless tile exchanges width and height unless
    // the angle is about 0 or 180 degrees.
    const bool turned = std::fabs(m_fit.theta) > 0.001 && std::fabs(m_fit.theta - 3.141592654) > 0.001;
    m_grain = std::make_unique<NoiseField<double>>(CellSize{s.grainAspect * b, b}, 1.0, s.seed, scale,
                                                   s.seamless, s.seamless && turned ? swapped : tile, true);
    m_threshold = -1.4 * 0.01 * s.grainDensity + 1.7;
    m_grainOpacity = 0.01 * s.grainOpacity;

    const TileSize boardTile = s.seamless && m_fit.swapAxes ? swapped : tile;
    m_boards = std::make_unique<BrickField>(s.boardAcross, s.boardAlong, fourCC("BKpb"), s.seed, scale,
                                            s.seamless, boardTile.width, boardTile.height);
    // When seamless, the sizes come from the field itself, so that seamWeight measures with the
    // bricks actually laid.
    m_boardAcross = s.seamless ? m_boards->brickWidth : s.boardAcross;
    m_boardAlong = s.seamless ? m_boards->brickHeight : s.boardAlong;

    // A far axis gives straight, parallel rings.
    const double cy = (selection.bottom - selection.top - 1) * 0.5 + selection.top;
    const double yc = s.seamless || s.panels ? sh * 200 : cy;
    m_axis.set(WoodVector3{0.0, yc, 0.1 * s.cutOffset * t}, WoodVector3{1.0, 0.0, 0.002 * s.cutOffset}, t,
               scale);

    makeKnots(selection, scale);
    if (s.panels)
        makeBoards(area);
}

void WoodPattern::makeKnots(const Rect& selection, double scale) {
    const WoodSettings& s = m_settings;
    // The order of draws per knot (x, y, heading, size) is part of the look: a changed order or an
    // extra draw moves the knots of every stored seed.
    const double t = m_fit.ringThickness;
    // Knots and their draws are made also when seamless, which then leaves them out.
    RandomGenerator g(s.seed);
    const double r0 = std::max(1.5, 0.2 * t);
    const double h = 0.5 * s.knotSize;
    const double cx = (selection.right - selection.left - 1) * 0.5 + selection.left;
    const double cy = (selection.bottom - selection.top - 1) * 0.5 + selection.top;
    for (int i = 0; i < s.knotCount; ++i) {
        const double px = g.uniformBetween(selection.left, selection.right);
        const double py = g.uniformBetween(selection.top, selection.bottom);
        const double dx = px - cx, dy = py - cy;
        // ringValue compares knots with turned points, so the centre is turned by the same angle.
        const double x = dx * m_cos - dy * m_sin + cx;
        const double y = dx * m_sin + dy * m_cos + cy;
        const WoodVector3 direction =
            rotateAboutZ(WoodVector3{1.0, 0.0, 1.0}, g.uniformBetween(0.0, 6.283185308));
        const double u = g.uniformBetween(0.8, 1.2);
        WoodKnot knot;
        // The radius cancels out of the reach: for r0 4, h 20 and u 1 the strength is 5, so the
        // knot reaches 5 * 4 = 20 pixels and adds 5 rings at its centre.
        knot.set(WoodVector3{x, y, 0.0}, direction, r0, h * u / r0, scale);
        m_knots.push_back(knot);
    }
}

void WoodPattern::makeBoards(const Rect& area) {
    const double cv = m_settings.boardVariation / 100.0 * 0.75;
    const double t = m_fit.ringThickness;
    for (int id = 0; id < static_cast<int>(m_boardDraws.size()); ++id) {
        // Seeding by id makes a board's draws independent of the order in which boards are met.
        RandomGenerator g(addSeeds(id, m_settings.seed));
        Board& b = m_boardDraws[static_cast<std::size_t>(id)];
        b.shade = g.uniformBetween(-cv, cv);
        b.shiftX = g.uniformTo(area.width());
        b.shiftY = g.uniformBetween(-10 * t, 10 * t);
    }
}

double WoodPattern::ringValue(double x, double y, double& height) const {
    double shade = 0.0;
    if (m_settings.panels) {
        BrickSample e;
        if (m_fit.swapAxes)
            m_boards->valueAt(y, x, e);
        else
            m_boards->valueAt(x, y, e);
        // The mask folds the hash onto the 256 draws, so boards with the same low byte share shade
        // and shift.
        const Board& b = m_boardDraws[static_cast<std::size_t>(e.brickHash & 255)];
        shade = b.shade;
        x += b.shiftX;
        y += b.shiftY;
    }
    // The variation is read at the shifted but unturned point, while the axis, knots and grain use
    // the turned one. It is added directly to the ring count, so it is measured in rings.
    const double v = m_variation->valueAtPoint(x, y);
    const double dx = x - m_centreX, dy = y - m_centreY;
    const double rx = dx * m_cos - dy * m_sin + m_centreX;
    const double ry = dx * m_sin + dy * m_cos + m_centreY;
    // The large constant makes the count fall with distance yet stay positive for axes well under
    // 100000 rings away.
    double g = v + (100000.0 - m_axis.distance(rx, ry) / m_axis.ringUnit);
    const bool knots = !m_settings.seamless && !m_knots.empty();
    double coreWeight = -1.0, smoothingWeight = -1.0;
    if (knots)
        for (const WoodKnot& k : m_knots) {
            const WoodKnot::Influence i = k.influence(rx, ry);
            g += i.value;
            // Swellings add up, but only the strongest weights count, so overlapping knots never
            // pass 0.7 and 0.9.
            coreWeight = std::max(coreWeight, i.coreWeight);
            smoothingWeight = std::max(smoothingWeight, i.smoothingWeight);
        }
    // A fast rise to the ring's peak at 0.2, then a slow fall to 0.8.
    double j = smoothBand(0.0, 0.2, 0.2, 0.8, 1.0, g);
    double k = j;
    if (knots) {
        // k must be taken before j is flattened on the next line. At full core weight 0.7, j = 0
        // gives 0.945 and j = 1 gives 1.455.
        k = j + coreWeight + 0.7 * coreWeight * (0.5 - j);
        j = j + (0.5 - j) * smoothingWeight;
    }
    const double n = m_grain->valueAtPoint(rx, ry);
    // At density 32 the threshold is 1.252: noise of 0.252 or less leaves no streak, and 0.626
    // gives half strength before opacity.
    const double gr = clampValue((n + 1.0 - m_threshold) / (2.0 - m_threshold), 0.0, 1.0) * m_grainOpacity;
    height = j + gr * (1.0 - j);
    // Only the lower end is limited; in a knot's core the result can exceed 1.
    return std::max(0.0, (k + (1.0 - k) * gr) * (1.0 + shade));
}

void WoodPattern::ringRow(std::int32_t y, std::int32_t left, std::int32_t right, float* ring,
                          float* height) const {
    for (std::int32_t x = left; x < right; ++x) {
        double h = 0.0;
        ring[x - left] = static_cast<float>(ringValue(x, y, h));
        height[x - left] = static_cast<float>(h);
    }
}

double WoodPattern::seamWeight(std::int32_t x, std::int32_t y) const {
    const int darkening = m_settings.seamDarkening;
    if (!m_settings.panels || darkening <= 0)
        return 0.0;
    BrickSample e;
    if (m_fit.swapAxes)
        m_boards->valueAt(y, x, e);
    else
        m_boards->valueAt(x, y, e);
    const double m = std::min(m_boardAcross * e.edgeDistanceX, m_boardAlong * e.edgeDistanceY);
    // With darkening 25 the seam fades out over 1.25: the weight is 0.25 on the edge, 0.15 at
    // distance 0.5 and 0 from 1.25 on.
    return clampValue(1.0 - m / (1.0 + darkening / 100.0), 0.0, 1.0) * darkening / 100.0;
}

} // namespace lustrane
