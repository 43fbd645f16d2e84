/*
 * Turns the trail settings into a list of copies, each with its place, size and the level to
 * sample. buildMotionTrailPath limits the stored values and constructs the path, whose constructor
 * fits a parabola and samples it at once. trailCopySteps then walks the samples in order. It works
 * through the path's current copy, which copyRect and currentScale refer to, so setCurrentCopy has
 * to come first and the last copy is left current afterwards.
 */
#include "effects/motiontrail/MotionTrailPath.h"

#include "effects/frame/CompoundValueText.h"
#include "effects/frame/EffectParameterReader.h"
#include "effects/motiontrail/MotionTrailFilter.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace lustrane {

namespace {

constexpr float kCopySpacing = 5.5f;
constexpr float kEpsilon = 1e-5f;

// ceil or floor of a float in double, kept inside what a Rect can hold.
std::int32_t toCoordinate(double v) {
    // The limit of 2^30 leaves room in 32 bits for the 1 added to right and bottom. The negated
    // test below also sends NaN to the lower limit.
    constexpr double limit = 1 << 30;
    if (!(v > -limit))
        return -(1 << 30);
    return v < limit ? static_cast<std::int32_t>(v) : (1 << 30);
}

} // namespace

MotionTrailPath::MotionTrailPath(const MotionTrailValue& value, const Rect& sizeBasis, const Rect& shape,
                                 double scale, float endScale, const BiasCurve<float>& compress)
    : m_shape(shape), m_endScale(endScale), m_compress(compress) {
    const MotionTrailPoints points = motionTrailPoints(value, sizeBasis, shape, scale);
    m_length = points.length;
    m_start = points.start;
    m_bend = points.bend;
    m_end = points.end;
    // These coefficients make P(½) equal the bend: on one axis with start 0, bend 60 and end 100,
    // m_first is 140 and m_second is -40, so P(½) = 70 - 10 = 60.
    m_first = m_bend * 4.0f - m_start * 3.0f - m_end;
    m_second = m_start * 2.0f - m_bend * 4.0f + m_end * 2.0f;
    sample(kCopySpacing);
}

void MotionTrailPath::sample(float step) {
    const float dx = float(m_shape.left - m_shape.right), dy = float(m_shape.top - m_shape.bottom);
    const float halfDiagonal = 0.5f * std::sqrt(dx * dx + dy * dy);
    float t = 0.0f;
    for (;;) {
        // The copy at t = 0 is stored before any test, so a path has at least one copy.
        m_positions.push_back(pointAt(t));
        m_parameters.push_back(t);
        // The rate at which the half diagonal shrinks per unit of t, as a finite difference. Close
        // to the end it looks backwards, so the curve is not evaluated beyond t = 1.
        const float shrink = t + kEpsilon < 1.0f
                                 ? (scaleAt(t) - scaleAt(t + kEpsilon)) * halfDiagonal / kEpsilon
                                 : (scaleAt(t - kEpsilon) - scaleAt(t)) * halfDiagonal / kEpsilon;
        const Vector2<float> velocity = m_first + m_second * (2.0f * t);
        const float speed = std::sqrt(velocity.x * velocity.x + velocity.y * velocity.y);
        // With a speed of 100 and a shrink rate of 10, t advances by 5.5 / 110 = 0.05, about 20
        // copies. A trail that neither moves nor shrinks divides by zero and ends after its first
        // copy.
        const float advance = step / (speed + shrink);
        // Copies that grow faster than they move (a negative Taper) would step
        // backwards or not at all: the trail ends there.
        if (!(advance > 0.0f) || !std::isfinite(advance))
            return;
        t += advance;
        if (!(t < 1.0f))
            return;
    }
}

// The index is not checked: it must lie from 0 to copyCount() - 1.
void MotionTrailPath::setCurrentCopy(int i) {
    m_index = i;
    m_position = m_positions[static_cast<std::size_t>(i)];
    m_scale = scaleAt(m_parameters[static_cast<std::size_t>(i)]);
    m_inverseScale = 1.0f / m_scale;
}

// Scales about the shape's centre and moves that to the copy's position. With both at 50 and a
// scale of 0.5, a span from 0 to 101 maps its first and last pixels, 0 and 100, to 25 and 75,
// giving 25 to 76.
Rect MotionTrailPath::copyRect(const Rect& r) const {
    const float s = m_scale;
    const float left = (float(r.left) - m_start.x) * s + m_position.x;
    const float top = (float(r.top) - m_start.y) * s + m_position.y;
    const float right = (float(r.right - 1) - m_start.x) * s + m_position.x;
    const float bottom = (float(r.bottom - 1) - m_start.y) * s + m_position.y;
    return Rect(toCoordinate(std::ceil(double(left))), toCoordinate(std::ceil(double(top))),
                toCoordinate(std::floor(double(right))) + 1, toCoordinate(std::floor(double(bottom))) + 1);
}

MotionTrailPath buildMotionTrailPath(const ParameterMap& parameters, const Rect& sizeBasis, const Rect& shape,
                                     double scale) {
    MotionTrailValue value =
        motionTrailFromString(parameters.value(MotionTrailFilter::kInPreview).toString());
    // A stored trail may say anything; one far longer or bent further than a
    // converted setting can be would ask for copies without end.
    value.distance.value = value.distance.mode == ScaledValue::kFixed
                               ? std::clamp(value.distance.value, 0.0, 5000.0)
                               : std::clamp(value.distance.value, 0.0, 100.0);
    value.third = std::clamp(value.third, -1.0, 2.0);
    value.fourth = std::clamp(value.fourth, -2.0, 2.0);

    const EffectParameterReader read(parameters, sizeBasis, scale);
    // A Taper of 61 ends the trail at scale 0.39, and a negative one above 1. Compress Sides moves
    // the midpoint from 0.5 at 0 down to 0.2 at 100.
    const float endScale = static_cast<float>(1.0 - read.integer(MotionTrailFilter::kTaper) * 0.01);
    const float midpoint = static_cast<float>(0.5 - read.integer(MotionTrailFilter::kCompressSides) * 0.003);
    BiasCurve<float> compress;
    compress.set(midpoint, 0.5f);
    return MotionTrailPath(value, sizeBasis, shape, scale, endScale, compress);
}

std::vector<TrailCopyStep> trailCopySteps(MotionTrailPath& path, int margin) {
    std::vector<TrailCopyStep> steps;
    steps.reserve(static_cast<std::size_t>(path.copyCount()));
    // The ceiling of 6.05, so 7 level pixels; at factor 4 that is 28 pixels of the shape.
    const int reach = static_cast<int>(std::ceil(2.0 * MotionTrailPath::kLevelSigma));
    int factor = 1;
    float reference = 1.0f;
    Rect grown = path.shape().inflated(reach * factor + margin);
    for (int i = 0; i < path.copyCount(); ++i) {
        path.setCurrentCopy(i);
        TrailCopyStep step;
        step.index = i;
        step.t = path.parameters()[static_cast<std::size_t>(i)];
        step.scale = path.currentScale();
        // Taken before the level may change, so the first copy on a coarser level still has the
        // narrower margin.
        step.rect = path.copyRect(grown);
        // With scales 1, 0.6 and 0.49, the third copy moves to factor 2 and sets the reference to
        // 0.49; the next change comes below 0.245. Exactly half does not switch, and a single copy
        // moves at most one level.
        if (step.scale / reference < 0.5f && factor < kMaximumTrailFactor) {
            factor *= 2;
            reference = step.scale;
            grown = path.shape().inflated(reach * factor + margin);
        }
        step.factor = factor;
        step.referenceScale = reference;
        steps.push_back(step);
    }
    return steps;
}

} // namespace lustrane
