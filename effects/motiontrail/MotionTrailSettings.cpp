/*
 * Turns the stored opacity and mask selection, with the shape's size and the trail's length, into
 * the numbers a render uses. read fills the settings, and weightAt then evaluates their fade for
 * one copy.
 */
#include "effects/motiontrail/MotionTrailSettings.h"

#include "effects/frame/EffectParameterReader.h"
#include "effects/motiontrail/MotionTrailFilter.h"
#include "image/math/StableMath.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace lustrane {

MotionTrailSettings MotionTrailSettings::read(const ParameterMap& parameters, const Rect& sizeBasis,
                                              double scale, const Rect& shape, float trailLength) {
    const EffectParameterReader read(parameters, sizeBasis, scale);
    MotionTrailSettings s;
    s.opacity = read.integer(MotionTrailFilter::kOpacity);
    s.maskSelection = static_cast<float>(read.integer(MotionTrailFilter::kMaskSelection) * 0.01);
    if (s.opacity > 50) {
        s.opacityScale = 32768;
    } else {
        // Opacity 25 gives 0.5 × 0.9 + 0.1 = 0.55, stored as 18022.
        const double o = std::clamp(std::min(s.opacity, 50) / 50.0 * 0.9 + 0.1, 0.0, 1.0);
        s.opacityScale = static_cast<std::uint32_t>(o * 32768.0);
    }
    // Opacity 0, 50 and 100 give m = 0.23, 0.5 and 0.77.
    const int n = static_cast<int>(s.opacity * 0.01 * 120.0) - 60;
    const double x = 0.5 + 0.005 * n;
    const float m = static_cast<float>(0.05 + (0.95 - 0.05) * x);
    s.fade.set(m, 1.0f - m);
    const double shortest = std::min({double(shape.width()), double(shape.height()), double(trailLength)});
    // Without a length or a shape the exponent is infinite: every copy short of the far end keeps
    // its full weight.
    s.fadeExponent = shortest > 0.0 ? 5.5 / (0.5 * shortest) : std::numeric_limits<double>::infinity();
    return s;
}

double MotionTrailSettings::weightAt(float t) const {
    const float a = fade.apply(t);
    // A shortest side of 22 makes the exponent 0.5; a curve value of 0.25 then weighs 1 − 0.5 =
    // 0.5.
    return std::clamp(1.0 - stablePow(double(a), fadeExponent), 0.0, 1.0);
}

} // namespace lustrane
