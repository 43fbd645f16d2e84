/*
 * Computes, for one point of pattern space, how far each of the two ribbon sets covers it, how
 * high each lies and how dark it is. The constructor fixes the pitch and the edge softness;
 * evaluate then finds the column and row of the point, shifts the position along the ribbon by an
 * amount that depends on that index, and looks the result up in periodic bands. The weaves differ
 * only in those shifts, the band limits and the cast shadows. Nothing is stored between calls, so
 * points may be evaluated in any order.
 */
#include "effects/weave/WeavePattern.h"

#include "effects/frame/EffectMath.h"

#include "filter/values/FourCC.h"
#include "renderkit/fields/PeriodicBands.h"

#include <algorithm>
#include <cmath>

namespace lustrane {

namespace {

constexpr std::int32_t kPlain = fourCC("WMpl");
constexpr std::int32_t kBasket = fourCC("WMba");
constexpr std::int32_t kTwill = fourCC("WMtw");
constexpr std::int32_t kSatin = fourCC("WMsa");

// Every offset built from a remainder enters a band whose period is a multiple of m × P, so the
// sign of the remainder does not matter; a non-negative one keeps the table readable.
inline std::int64_t mod(std::int64_t n, std::int64_t m) {
    // C++ remainders take the sign of the dividend: -1 % 4 is -1, which becomes 3 here.
    const std::int64_t r = n % m;
    return r < 0 ? r + m : r;
}

inline std::int64_t floorIndex(double v) {
    // A plain cast would round towards zero and give the cells on both sides of the origin the
    // same index 0.
    return static_cast<std::int64_t>(std::floor(v));
}

// The ribbon's height along t and the darkening of its dip.
inline void dip(const WeavePattern& p, double a, double b, double period, double t, double& height,
                double& shade) {
    // The square keeps the darkening slight near the top. With shading 2.5, height 0.8 gives 0.1,
    // while height 0.2 gives 1.6, which evaluate later clamps to 1.
    height = roundBand(a, b, period, t);
    shade = p.shading * (1.0 - height) * (1.0 - height);
}

} // namespace

// For w = 8, g = 2 and a maximum softness of 1.5, P is 10, s is min(4, 1.5, 1) = 1 and o is 0.5.
// The initializer of o reads the member s, so s must stay declared before o.
WeavePattern::WeavePattern(double w_, double g_, std::int32_t pattern_, double maxSoftness, double period,
                           double shadow_, double shading_)
    : pattern(pattern_), w(w_), g(g_), P(w_ + g_), s(std::min({w_ / 2.0, maxSoftness, g_ / 2.0})), o(s / 2.0),
      shadow(shadow_), shading(shading_) {
    (void)period;
}

WeaveSample WeavePattern::evaluate(double x, double y, double dx, double dy) const {
    WeaveSample r;
    if (g > 0) {
        // Without a gap s is 0 and the ribbons touch, so the edge ramps are skipped and both cover
        // everything.
        r.coverageA = smoothBand(0, s, w, w + s, P, x + o + dx);
        r.coverageB = smoothBand(0, s, w, w + s, P, y + o + dy);
    } else {
        r.coverageA = r.coverageB = 1.0;
    }
    // The same + o as in the coverage makes the index step exactly where a ribbon's band begins,
    // so the shift along the ribbon does not jump inside it. With P = 10 and o = 0.5, x = 13 lies
    // in column 1. P must not be 0.
    const std::int64_t col = floorIndex((x + dx + o) / P);
    const std::int64_t row = floorIndex((y + dy + o) / P);
    const double ya = y + dy - o;
    const double xb = x + dx - o;
    const bool doA = r.coverageA > 0;
    const bool doB = r.coverageB > 0;

    switch (pattern) {
    // Neighbouring columns are shifted by P, half the period. The extra 1 for the rows puts the
    // horizontal ribbons half a period out of step with the vertical ones, so the two trade places
    // at each crossing.
    case kPlain:
        if (doA)
            dip(*this, w - s, 2 * P + s, 2 * P, ya + double(mod(col, 2)) * P, r.heightA, r.shadeA);
        if (doB)
            dip(*this, w - s, 2 * P + s, 2 * P, xb + double(mod(row, 2) + 1) * P, r.heightB, r.shadeB);
        break;
    case kBasket: {
        // Ribbons move in pairs: columns 0 and 1 share a shift of 0, columns 2 and 3 one of 2P.
        const std::int64_t colPair = floorIndex((x + dx + o) / (2 * P));
        const std::int64_t rowPair = floorIndex((y + dy + o) / (2 * P));
        if (doA) {
            const double t = ya + double(mod(colPair, 2)) * 2 * P;
            dip(*this, P + w - s, 4 * P + s, 4 * P, t, r.heightA, r.shadeA);
            // Replaces the shade of the dip instead of adding to it, so it has to come after dip.
            // With w = 8, P = 10 and s = 1 the stretch is 7 to 11 of every 40.
            if (boxBand(w - s, P + s, 4 * P, t) > 0.5)
                r.shadeA = shadow;
        }
        if (doB) {
            const double t = xb + double(mod(rowPair, 2) + 1) * 2 * P;
            dip(*this, P + w - s, 4 * P + s, 4 * P, t, r.heightB, r.shadeB);
            if (boxBand(w - s, P + s, 4 * P, t) > 0.5)
                r.shadeB = shadow;
        }
        break;
    }
    // Each column is shifted one P further than the last, which makes the diagonal. The + 2 for
    // the rows is again half of the period 4P.
    case kTwill:
        if (doA) {
            const double t = ya + double(mod(col, 4)) * P;
            dip(*this, P + w - s, 4 * P + s, 4 * P, t, r.heightA, r.shadeA);
            if (boxBand(w - s, P + s, 4 * P, t) > 0.5)
                r.shadeA = shadow;
        }
        if (doB) {
            const double t = xb + double(mod(row, 4) + 2) * P;
            dip(*this, P + w - s, 4 * P + s, 4 * P, t, r.heightB, r.shadeB);
            if (boxBand(w - s, P + s, 4 * P, t) > 0.5)
                r.shadeB = shadow;
        }
        break;
    case kSatin:
        // 8 * col modulo 5 gives the shifts 0, 3, 1, 4, 2 for columns 0 to 4, so neighbours never
        // dip side by side.
        if (doA)
            dip(*this, w - s, 5 * P + s, 5 * P, ya + double(mod(8 * col, 5)) * P, r.heightA, r.shadeA);
        if (doB) {
            // This must match the column shifts: col + 2 * row is a multiple of 5 exactly when row
            // + 3 * col is, so both ribbons single out the same crossings. Changing one multiplier
            // alone breaks that.
            const double t = xb + double(mod(2 * row + 1, 5)) * P;
            dip(*this, w - s, 2 * P + s, 5 * P, t, r.heightB, r.shadeB);
            // Under the floats of the other three crossings the ribbon lies in their shadow.
            if (boxBand(2 * P + w - s, 3 * P + s, 5 * P, t) > 0.5 ||
                boxBand(3 * P + w - s, 4 * P + s, 5 * P, t) > 0.5 ||
                boxBand(4 * P + w - s, 5 * P + s, 5 * P, t) > 0.5)
                r.shadeB = shadow;
        }
        break;
    // Heights stay 1 and shades 0; the composer settles the tie in favour of the vertical ribbon.
    default:
        break;
    }
    r.heightA = clamp01(r.heightA);
    r.heightB = clamp01(r.heightB);
    r.shadeA = clamp01(r.shadeA);
    r.shadeB = clamp01(r.shadeB);
    return r;
}

} // namespace lustrane
