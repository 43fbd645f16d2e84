#pragma once

#include "renderkit/fields/FBMField.h"

namespace lustrane {

// Sum of the octaves' absolute noise, less a small threshold: -0.03A .. A.
template <class T> class TurbulenceField : public FBMField<T> {
public:
    TurbulenceField(const CellSize& cellSize, T amplitude, std::int32_t seed, T ratio, T inverseScale,
                    bool seamless, const TileSize& tileSize, bool quinticFade);
    ~TurbulenceField() override = default;

    T valueAtPixel(std::int32_t x, std::int32_t y) const override { return turbulenceAt(T(x), T(y)); }
    T valueAtPoint(T x, T y) const override { return turbulenceAt(x, y); }

    // Non-virtual, for tight loops.
    T turbulenceAt(T x, T y) const {
        return this->clampValue(this->template octaveSum<true>(x, y) - threshold);
    }

    // turbulenceAt for a run of pixels of one row.
    void turbulenceRow(std::int32_t x0, std::int32_t y, std::int32_t count, T* out) const {
        this->template octaveSumRow<true>(x0, y, count, out);
        for (std::int32_t n = 0; n < count; ++n)
            out[n] = this->clampValue(out[n] - threshold);
    }

    // turbulenceAt at the points (xs[n], y).
    void turbulencePoints(const T* xs, T y, std::int32_t count, T* out) const {
        this->template octaveSumPoints<true>(xs, y, count, out);
        for (std::int32_t n = 0; n < count; ++n)
            out[n] = this->clampValue(out[n] - threshold);
    }

    // turbulenceAt at the points (xs[i], ys[i]).
    void turbulenceAtPoints(const T* xs, const T* ys, std::int32_t count, T* out) const {
        this->template octaveSumsAtPoints<true>(xs, ys, count, out);
        for (std::int32_t n = 0; n < count; ++n)
            out[n] = this->clampValue(out[n] - threshold);
    }

    T threshold = 0;
};

// Turbulence mapped about zero: 2 × (t − A/2), in -1.06A .. A.
class SymmetricTurbulenceField : public TurbulenceField<double> {
public:
    using TurbulenceField<double>::TurbulenceField;

    double valueAtPixel(std::int32_t x, std::int32_t y) const override { return symmetricAt(x, y); }
    double valueAtPoint(double x, double y) const override { return symmetricAt(x, y); }

    double symmetricAt(double x, double y) const { return 2.0 * (turbulenceAt(x, y) - 0.5 * amplitude); }
};

extern template class TurbulenceField<double>;

} // namespace lustrane
