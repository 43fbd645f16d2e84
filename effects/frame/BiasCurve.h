#pragma once

#include <cmath>

namespace lustrane {

// The hyperbola y = a / (1 − x − b) + b through (0, 0), (1, 1) and one chosen
// point, clamped to 0..1. Over double or float; the float curve computes in
// single precision throughout.
template <class T> struct BiasCurve {
    bool identity = true;
    T a = 1;
    T b = 1;

    BiasCurve() = default;
    // The curve that maps midpoint to ½.
    explicit BiasCurve(T midpoint) { set(midpoint, T(0.5)); }

    // Through (x0, y0); nearly equal values give the identity.
    void set(T x0, T y0) {
        if (std::fabs(y0 - x0) < T(1e-5)) {
            identity = true;
            a = 1;
            b = 1;
            return;
        }
        identity = false;
        b = y0 * (T(1) - x0) / (y0 - x0);
        a = b * (b - T(1));
    }

    // The identity returns x unclamped.
    T apply(T x) const {
        if (identity)
            return x;
        const T y = a / (T(1) - x - b) + b;
        if (y < T(0))
            return T(0);
        return y < T(1) ? y : T(1);
    }
};

} // namespace lustrane
