#pragma once

// The constants of exp, ln and cos written once over a lane type (FixedMathsLanes.inc): fixed
// operations, the same bits at every width and on every processor, within a few ulps; faster than
// image/math/StableMath and meant for vector rows.

#include <cstdint>

namespace lustrane {
namespace simd {
namespace fixed {

// Cody-Waite splits: k × the high part is exact for the k that occur.
constexpr double kLn2Hi = 6.93147180369123816490e-01;
constexpr double kLn2Lo = 1.90821492927058770002e-10;
constexpr double kInvLn2 = 1.44269504088896338700e+00;
constexpr double kSqrt2 = 1.41421356237309514547;
constexpr double kTwoOverPi = 6.36619772367581382433e-01;
constexpr double kPio2a = 1.57079632673412561417e+00;
constexpr double kPio2b = 6.07710050630396597660e-11;
constexpr double kPio2c = 2.02226624871116645580e-21;

// 2^(j/32), rounded to nearest: exp takes the rest from a short series.
alignas(32) constexpr double kExp2Table[32] = {
    0x1.0000000000000p+0, 0x1.059b0d3158574p+0, 0x1.0b5586cf9890fp+0, 0x1.11301d0125b51p+0,
    0x1.172b83c7d517bp+0, 0x1.1d4873168b9aap+0, 0x1.2387a6e756238p+0, 0x1.29e9df51fdee1p+0,
    0x1.306fe0a31b715p+0, 0x1.371a7373aa9cbp+0, 0x1.3dea64c123422p+0, 0x1.44e086061892dp+0,
    0x1.4bfdad5362a27p+0, 0x1.5342b569d4f82p+0, 0x1.5ab07dd485429p+0, 0x1.6247eb03a5585p+0,
    0x1.6a09e667f3bcdp+0, 0x1.71f75e8ec5f74p+0, 0x1.7a11473eb0187p+0, 0x1.82589994cce13p+0,
    0x1.8ace5422aa0dbp+0, 0x1.93737b0cdc5e5p+0, 0x1.9c49182a3f090p+0, 0x1.a5503b23e255dp+0,
    0x1.ae89f995ad3adp+0, 0x1.b7f76f2fb5e47p+0, 0x1.c199bdd85529cp+0, 0x1.cb720dcef9069p+0,
    0x1.d5818dcfba487p+0, 0x1.dfc97337b9b5fp+0, 0x1.ea4afa2a490dap+0, 0x1.f50765b6e4540p+0};
constexpr double kSteps = 32.0;
constexpr std::int64_t kBiasSteps = 1023 * 32;

// Taylor coefficients: 1 ÷ n! for exp, the odd reciprocals for atanh.
constexpr double kE[] = {1.0,
                         1.0,
                         1.0 / 2,
                         1.0 / 6,
                         1.0 / 24,
                         1.0 / 120,
                         1.0 / 720,
                         1.0 / 5040,
                         1.0 / 40320,
                         1.0 / 362880,
                         1.0 / 3628800,
                         1.0 / 39916800,
                         1.0 / 479001600,
                         1.0 / 6227020800.0};
// |r| <= ln 2 ÷ 64 after the table's step.
constexpr int kExpDegree = 6;
constexpr double kOdd[] = {1.0 / 3,  1.0 / 5,  1.0 / 7,  1.0 / 9,  1.0 / 11,
                           1.0 / 13, 1.0 / 15, 1.0 / 17, 1.0 / 19, 1.0 / 21};
constexpr int kOddCount = 10;
// cos r = 1 + z (c[0] + z (c[1] + …)), sin r = r + r z (s[0] + z (s[1] + …)), z = r².
constexpr double kCos[] = {-1.0 / 2,       1.0 / 24,        -1.0 / 720,           1.0 / 40320,
                           -1.0 / 3628800, 1.0 / 479001600, -1.0 / 87178291200.0, 1.0 / 20922789888000.0};
constexpr double kSin[] = {-1.0 / 6,        1.0 / 120,          -1.0 / 5040,           1.0 / 362880,
                           -1.0 / 39916800, 1.0 / 6227020800.0, -1.0 / 1307674368000.0};
constexpr int kCosCount = 8;
constexpr int kSinCount = 7;

} // namespace fixed
} // namespace simd
} // namespace lustrane
