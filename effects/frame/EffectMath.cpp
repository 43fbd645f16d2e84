/*
 * Evaluates a bell-shaped falloff that is 1 at zero and 0 from |x| = 1 outward, optionally bending
 * |x| first to shift the half-height point.
 */
#include "effects/frame/EffectMath.h"

namespace lustrane {

namespace {
double bell(double a) {
    if (a < 0.5)
        return 1.0 - (a + a) * a;
    return 2.0 - 4.0 * a + (a + a) * a;
}
} // namespace

double smoothFalloff(double x) {
    const double a = std::fabs(x);
    if (a >= 1.0)
        return 0.0;
    return bell(a);
}

double smoothFalloffBiased(double x, double midpoint) {
    double a = std::fabs(x);
    if (a >= 1.0)
        return 0.0;
    if (std::fabs(0.5 - midpoint) >= 0.00001) {
        // With midpoint 0.25, k is 1.5 and |x| = 0.25 becomes 0.75 / (0.75 - 1.5) + 1.5 = 0.5,
        // where the bell is at half height.
        const double k = (1.0 - midpoint) * 0.5 / (0.5 - midpoint);
        const double t = (k - 1.0) * k / ((1.0 - a) - k) + k;
        a = t < 0.0 ? 0.0 : (t < 1.0 ? t : 1.0);
    }
    return bell(a);
}

} // namespace lustrane
