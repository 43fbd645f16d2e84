#pragma once

// Maths whose every bit is the same on every processor. The C library picks its sin, cos, tan, atan,
// atan2, acos, asin, exp, log, log2, pow, sinh, cosh (and their float forms) by processor, with fused
// multiply-adds where the processor has them, and those variants can differ in the last bit, which can
// move a pixel; these use + − × ÷ and sqrt alone, in a fixed order, each within an ulp or two.
// Pixel code calls these instead (the layout check holds it to that). sqrt, floor, fabs, hypot, cbrt
// and log1p are the same everywhere and stay the library's.

#include <type_traits>

namespace lustrane {

// sin x and cos x within an ulp or so for |x| below 10⁵ (the range beyond is the library's).
void stableSinCos(double x, double& sine, double& cosine);
double stableSin(double x);
double stableCos(double x);
double stableTan(double x);

double stableExp(double x);
double stableLog(double x);
double stablePow(double x, double y); // C's special cases (0, ±∞, NaN, negative bases with whole powers)

double stableAtan(double x);
double stableAtan2(double y, double x); // C's quadrants and signed zeros
double stableAcos(double x);
double stableAsin(double x);

double stableSinh(double x);
double stableCosh(double x);
double stableAsinh(double x);
double stableAcosh(double x);

// Float forms, as <cmath> has them: a double result rounded once to float. Those declared here
// without a body work in plain doubles, far within a float's ulp, and cost less than the double forms.
inline float stableSin(float x) {
    return float(stableSin(double(x)));
}
inline float stableCos(float x) {
    return float(stableCos(double(x)));
}
inline float stableTan(float x) {
    return float(stableTan(double(x)));
}
inline float stableExp(float x) {
    return float(stableExp(double(x)));
}
float stableLog(float x);
float stablePow(float x, float y);
float stableAtan(float x);
float stableAtan2(float y, float x);
float stableAcos(float x);
float stableAsin(float x);

// Mixed or whole arguments go to double, as std::pow(float, double) does.
template <class A, class B,
          class = std::enable_if_t<std::is_arithmetic_v<A> && std::is_arithmetic_v<B> &&
                                   !(std::is_same_v<A, B> && std::is_floating_point_v<A>)>>
double stablePow(A x, B y) {
    return stablePow(double(x), double(y));
}

} // namespace lustrane
