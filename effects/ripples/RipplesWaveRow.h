#pragma once

#include <cstdint>

namespace lustrane {

// One source's wave (rippleWaveAtDistance) evaluated along whole rows of the height field,
// eight or four pixels at a time where the processor has AVX-512 or AVX2. The power, the two fades and the
// cosine come from short polynomials of our own rather than the C library: they agree with it to about 1e-14
// of the wave's range, and the vector lanes and the plain loop run the same operations in the same order (no
// fused multiply-add), so every machine gets the same doubles for any tiling. Points outside the polynomials'
// range (phases past 1e5 radians, subnormal distances) take rippleWaveAtDistance itself.
struct RippleWaveTerms {
    // a: spread; g: ripplesSurfaceConstant; (cx, cy): full-size centre.
    RippleWaveTerms(double cx, double cy, double a, double time, double lambda, double delay, double g);

    double cx, cy;
    double a, time, lambda, delay, g;
    double kLambda; // k × lambda: the phase per (r ÷ lambda)^0.8
    double inverseLambda;
    double omegaT;      // the phase's shift with time
    double ringRadius;  // where the ring of ripples is now
    double packetScale; // 1 ÷ 2a²
    double decayScale;  // 1 ÷ 2(5a)²
};

// The wave at distance r, as the vector lanes form it.
double rippleWaveFast(const RippleWaveTerms& t, double r);

// The distance from the source to the full-size point (px, py), as the vector lanes form it:
// the square root of the sum of squares corrected to within rounding, like hypot.
double rippleDistance(const RippleWaveTerms& t, double px, double py);

// sums[n] += the wave at the full-size point ((x0 + n) × N, py), n < count.
void addRippleWaveRow(const RippleWaveTerms& t, std::int32_t x0, std::int32_t count, std::int32_t N,
                      double py, double* sums);

} // namespace lustrane
