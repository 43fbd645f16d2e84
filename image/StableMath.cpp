#include "image/StableMath.h"

#include <cmath>

namespace lustrane {

namespace {

// π/2 in three parts: k × each of the first two is exact for the k that occur (|k| < 2¹⁷).
constexpr double kHalfPi1 = 1.57079632673412561417e+00;
constexpr double kHalfPi2 = 6.07710050630396597660e-11;
constexpr double kHalfPi3 = 2.02226624879595063154e-21;
constexpr double kTwoOverPi = 6.36619772367581382433e-01;

// On |r + lo| ≤ π/4, lo the reduction's rounding: sin = r + r³ S(r²) and cos = 1 − r²/2 + r⁴ C(r²),
// Taylor terms to r¹⁷ and r¹⁸, with lo carried to first order and the small terms added last.
double sinOfReduced(double r, double lo) {
    const double z = r * r;
    double p = 1.0 / 355687428096000.0; // 1/17!
    p = 1.0 / 1307674368000.0 - p * z;
    p = 1.0 / 6227020800.0 - p * z;
    p = 1.0 / 39916800.0 - p * z;
    p = 1.0 / 362880.0 - p * z;
    p = 1.0 / 5040.0 - p * z;
    p = 1.0 / 120.0 - p * z;
    p = 1.0 / 6.0 - p * z; // sin r = r − r³ p
    return r + (lo * (1.0 - 0.5 * z) - r * z * p);
}

double cosOfReduced(double r, double lo) {
    const double z = r * r;
    double p = -1.0 / 6402373705728000.0; // −1/18!
    p = p * z + 1.0 / 20922789888000.0;
    p = p * z - 1.0 / 87178291200.0;
    p = p * z + 1.0 / 479001600.0;
    p = p * z - 1.0 / 3628800.0;
    p = p * z + 1.0 / 40320.0;
    p = p * z - 1.0 / 720.0;
    p = p * z + 1.0 / 24.0;
    const double half = 0.5 * z;
    const double w = 1.0 - half;
    // The rounding of 1 − z/2 carried on, so that the small terms are not lost to it.
    return w + (((1.0 - w) - half) + (z * z * p - r * lo));
}

} // namespace

void stableSinCos(double x, double& sine, double& cosine) {
    if (!(std::fabs(x) < 1.0e5)) {
        sine = std::sin(x);
        cosine = std::cos(x);
        return;
    }
    if (x == 0.0) { // either zero, its sign kept
        sine = x;
        cosine = 1.0;
        return;
    }
    const double k = std::nearbyint(x * kTwoOverPi);
    // x − k·π/2 as r + lo: the first two products are exact, and so is the first difference.
    const double t = x - k * kHalfPi1, w = k * kHalfPi2;
    const double r = t - w;
    const double lo = ((t - r) - w) - k * kHalfPi3;
    const double s = sinOfReduced(r, lo), c = cosOfReduced(r, lo);
    switch (static_cast<long long>(k) & 3) {
    case 0:
        sine = s, cosine = c;
        break;
    case 1:
        sine = c, cosine = -s;
        break;
    case 2:
        sine = -s, cosine = -c;
        break;
    default:
        sine = -c, cosine = s;
        break;
    }
}

} // namespace lustrane
