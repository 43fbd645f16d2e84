#pragma once

#include "image/RandomGenerator.h"
#include "image/SampleTraits.h"
#include "image/math/StableMath.h"
#include "renderkit/fields/NoiseField.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace lustrane {

// The grain and highlight arithmetic that the styles share, per pixel.
namespace brushedmetal {

constexpr double kDegrees = 0.017453292;

// A metal sample (0 .. 1) raised by the noise, back in samples.
template <class T> inline int grainSample(double metal, double noise) {
    const double full = SampleTraits<T>::full;
    return static_cast<int>(std::min(std::max(metal + noise, 0.0), 1.0) * full);
}

// A sample, as a fraction of full scale, darkened by the highlight factor, back in samples.
template <class T> inline int litFraction(double fraction, double factor) {
    const double full = SampleTraits<T>::full;
    return static_cast<int>(std::min(std::max(fraction * factor, 0.0), 1.0) * full);
}

// A sample darkened by the highlight factor.
template <class T> inline int litSample(int sample, double factor) {
    return litFraction<T>(sample / double(SampleTraits<T>::full), factor);
}

// The weight of a stroke's patch at each of its n × n pixels, row by row: full inside half
// the radius, none beyond 0.95 of it, a smooth step between.
inline std::vector<double> strokeWeights(int n) {
    const double p = (n - 1) * 0.5;
    const double R = 0.5 * n;
    std::vector<double> weights(static_cast<std::size_t>(n) * n);
    for (int qy = 0; qy < n; ++qy)
        for (int qx = 0; qx < n; ++qx) {
            const double ddx = qx - p;
            const double ddy = qy - p;
            const double q = std::sqrt(ddx * ddx + ddy * ddy);
            double blend;
            if (q < 0.5 * R) {
                blend = 0.0;
            } else if (q > 0.95 * R) {
                blend = 1.0;
            } else {
                const double t = (q - 0.5 * R) / (0.45 * R);
                blend = t * t * (3.0 - 2.0 * t);
            }
            weights[static_cast<std::size_t>(qy) * n + qx] = std::min(std::max(1.0 - blend, 0.0), 1.0);
        }
    return weights;
}

// The sheen across straight streaks: a band through the centre, decaying over m pixels.
inline double linearHighlight(double along, double m, double floor) {
    return std::min(std::max(stableExp(-std::fabs(along) / m) * (1.0 - floor) + floor, 0.0), 1.0);
}

// The bow-tie sheen of rings: full along the light's axis, falling off with the angle from it.
inline double ringHighlight(double along, double across, double k, double floor) {
    double a = stableAtan2(across, along) * 57.29577951;
    if (a > 90.0)
        a -= 180.0;
    if (a < -90.0)
        a += 180.0;
    return std::min(std::max(stableExp(-std::fabs(a) / k) * (1.0 - floor) + floor, 0.0), 1.0);
}

inline double ringHighlightSpread(double width) {
    return std::min(1.0, std::max(5.0, width) / 100.0) * 88.0 + 2.0;
}

// The ring noise at offset (dx, dy) from the rings' centre, clamped to the amplitude.
inline double ringNoise(const NoiseField<double>& field, double ringScale, double dx, double dy) {
    const double rho = std::sqrt(dx * dx + dy * dy);
    double phi = stableAtan2(dy, dx);
    if (phi < 0.0)
        phi += 6.283185307;
    const double n =
        field.noiseAtPointWithPeriod(rho * field.inverseCellWidth, phi * ringScale * field.inverseCellHeight,
                                     field.periodX, field.periodY);
    return field.clampValue(n);
}

// A stroke's offset of 0 .. range - 1 pixels; no draw for a range of one pixel or less.
inline int strokeJitter(RandomGenerator& random, int range) {
    return range > 1 ? random.between(0, range) : 0;
}

} // namespace brushedmetal

} // namespace lustrane
