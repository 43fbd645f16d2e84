#pragma once

#include "renderkit/fields/NewField.h"

#include <cmath>
#include <cstdint>
#include <memory>

namespace lustrane {

// Lattice cell size of a field in full-size pixels.
struct CellSize {
    double width = 1.0;
    double height = 1.0;
};

// Tile over which a seamless field repeats, in pixels.
struct TileSize {
    std::int32_t width = 0;
    std::int32_t height = 0;
};

// Single-octave lattice gradient noise, optionally seamless over a tile.
// valueAt* clamp to -amplitude..amplitude; noiseAt* do not (up to 3 × amplitude).
template <class T> class NoiseField : public NewField {
public:
    static constexpr std::int32_t kTableModulus = 256;

    NoiseField(const CellSize& cellSize, T amplitude, std::int32_t seed, T inverseScale, bool seamless,
               const TileSize& tileSize, bool quinticFade);
    // Only the tables and an uninitialised gradient array; setup() completes the field.
    NoiseField(std::int32_t seed, bool seamless, const TileSize& tileSize);
    ~NoiseField() override = default;

    // Re-runs the set-up after the tables: gradients, fade, cell fitting. seamless
    // and tileSize are not read; the stored ones are used.
    void setup(const CellSize& cellSize, T amplitude, std::int32_t seed, T inverseScale, bool seamless,
               const TileSize& tileSize, bool quinticFade);

    virtual T valueAtPixel(std::int32_t x, std::int32_t y) const { return clampValue(noiseAt(T(x), T(y))); }
    virtual T valueAtPoint(T x, T y) const { return clampValue(noiseAt(x, y)); }
    // NoiseField::valueAtPixel (this class's, clamped) for the pixels (x0 .. x0 + count - 1, y), the
    // same values, in vector lanes where the processor has them.
    void valueRow(std::int32_t x0, std::int32_t y, std::int32_t count, T* out) const;
    virtual T noiseAtPixel(std::int32_t x, std::int32_t y) const { return noiseAt(T(x), T(y)); }
    virtual T noiseAtPoint(T x, T y) const { return noiseAt(x, y); }

    // Non-virtual single-octave noise at an image position, for tight loops.
    T noiseAt(T x, T y) const {
        return lattice(x * inverseCellWidth, y * inverseCellHeight, periodX, periodY);
    }

    // Noise at a point the caller has already mapped into lattice units (one unit per cell), the
    // lattice wrapped by the given periods when seamless. Read-only, for any number of tasks.
    T noiseAtPointWithPeriod(T x, T y, std::int32_t periodX, std::int32_t periodY) const {
        return lattice(x, y, periodX, periodY);
    }

    // Lattice noise at lattice coordinates (u, v); periods are read only when seamless.
    T lattice(T u, T v, std::int32_t pu, std::int32_t pv) const {
        const std::int64_t i = floorToInt(u);
        const std::int64_t j = floorToInt(v);
        const T du = u - T(i);
        const T dv = v - T(j);
        const T su = fade(du);
        const T sv = fade(dv);
        std::int64_t x0 = i, x1 = i + 1, y0 = j, y1 = j + 1;
        if (seamless) {
            x0 = wrap(x0, pu);
            x1 = wrap(x1, pu);
            y0 = wrap(y0, pv);
            y1 = wrap(y1, pv);
        }
        const std::int32_t* perm = permutation;
        const std::int32_t* index = indexTable;
        const std::int32_t p0 = perm[x0 & kTableMask];
        const std::int32_t p1 = perm[x1 & kTableMask];
        const std::int32_t ya = static_cast<std::int32_t>(y0 & kTableMask);
        const std::int32_t yb = static_cast<std::int32_t>(y1 & kTableMask);
        const T* g = gradients.get();
        const T* g00 = g + index[ya ^ p0];
        const T* g10 = g + index[ya ^ p1];
        const T* g01 = g + index[yb ^ p0];
        const T* g11 = g + index[yb ^ p1];
        const T du1 = du - T(1);
        const T dv1 = dv - T(1);
        const T c00 = T(0.5) * g00[0] + g00[1] * du + g00[2] * dv;
        const T c10 = T(0.5) * g10[0] + g10[1] * du1 + g10[2] * dv;
        const T c01 = T(0.5) * g01[0] + g01[1] * du + g01[2] * dv1;
        const T c11 = T(0.5) * g11[0] + g11[1] * du1 + g11[2] * dv1;
        return (T(1) - su) * (T(1) - sv) * c00 + su * (T(1) - sv) * c10 + (T(1) - su) * sv * c01 +
               su * sv * c11;
    }

    // out[i] += weight × noise (|noise| when Absolute) at lattice (x(i) × uScale + uOffset, v) for
    // x(i) = x0 + i; x(i) × uScale rounds as in the per-point path, so the values are identical.
    template <bool Absolute>
    void accumulateRow(std::int32_t x0, std::int32_t count, T uScale, T uOffset, T v, std::int32_t pu,
                       std::int32_t pv, T weight, T* out) const {
        accumulateAlong<Absolute>([x0](std::int32_t n) { return T(x0 + n); }, count, uScale, uOffset, v, pu,
                                  pv, weight, out);
    }

    // The same for any positions xs[i] of one lattice row v, as x × uScale + uOffset.
    template <bool Absolute>
    void accumulatePoints(const T* xs, std::int32_t count, T uScale, T uOffset, T v, std::int32_t pu,
                          std::int32_t pv, T weight, T* out) const {
        accumulateAlong<Absolute>([xs](std::int32_t n) { return xs[n]; }, count, uScale, uOffset, v, pu, pv,
                                  weight, out);
    }

    T fade(T t) const {
        return quinticFade ? t * t * t * (t * (t * T(6) - T(15)) + T(10)) : t * t * (T(3) - T(2) * t);
    }

    T clampValue(T v) const {
        if (v < -amplitude)
            return -amplitude;
        return v < amplitude ? v : amplitude;
    }

    T amplitude = 0;
    T cellWidth = 1;
    T cellHeight = 1;
    T inverseCellWidth = 1;
    T inverseCellHeight = 1;
    std::int32_t periodX = 1;
    std::int32_t periodY = 1;
    std::int32_t gradientCount = kTableModulus + 2;
    bool quinticFade = true;
    std::unique_ptr<T[]> gradients;

    // floor() as an integer without a library call (baseline x86-64 has no rounding instruction).
    // Positions far beyond any picture (a stored setting far off, or not a number) land on a
    // bound that leaves room for the neighbouring cell, rather than overflow.
    static std::int64_t floorToInt(T v) {
        constexpr std::int64_t kBound = std::int64_t(1) << 62;
        if (!(v > -T(kBound)))
            return -kBound;
        if (v >= T(kBound))
            return kBound;
        const std::int64_t i = static_cast<std::int64_t>(v);
        return T(i) > v ? i - 1 : i;
    }

protected:
    // The row loop of accumulateRow and accumulatePoints: the v terms once, the corners again only
    // when the cell changes; x(n) gives the position of sample n.
    template <bool Absolute, class Position>
    void accumulateAlong(Position x, std::int32_t count, T uScale, T uOffset, T v, std::int32_t pu,
                         std::int32_t pv, T weight, T* out) const {
        const std::int64_t j = floorToInt(v);
        const T dv = v - T(j);
        const T sv = fade(dv);
        const T dv1 = dv - T(1);
        std::int64_t y0 = j, y1 = j + 1;
        if (seamless) {
            y0 = wrap(y0, pv);
            y1 = wrap(y1, pv);
        }
        const std::int32_t ya = static_cast<std::int32_t>(y0 & kTableMask);
        const std::int32_t yb = static_cast<std::int32_t>(y1 & kTableMask);
        const T* g = gradients.get();
        // Per cell: the corner terms that do not depend on u, held in locals (out may alias the gradients).
        T a00 = 0, a10 = 0, a01 = 0, a11 = 0, b00 = 0, b10 = 0, b01 = 0, b11 = 0;
        T d00 = 0, d10 = 0, d01 = 0, d11 = 0;
        std::int64_t lastI = 0;
        bool haveCorners = false;
        for (std::int32_t n = 0; n < count; ++n) {
            const T u = x(n) * uScale + uOffset;
            const std::int64_t i = floorToInt(u);
            if (!haveCorners || i != lastI) {
                std::int64_t xa = i, xb = i + 1;
                if (seamless) {
                    xa = wrap(xa, pu);
                    xb = wrap(xb, pu);
                }
                const std::int32_t p0 = permutation[xa & kTableMask];
                const std::int32_t p1 = permutation[xb & kTableMask];
                const T* g00 = g + indexTable[ya ^ p0];
                const T* g10 = g + indexTable[ya ^ p1];
                const T* g01 = g + indexTable[yb ^ p0];
                const T* g11 = g + indexTable[yb ^ p1];
                a00 = T(0.5) * g00[0];
                a10 = T(0.5) * g10[0];
                a01 = T(0.5) * g01[0];
                a11 = T(0.5) * g11[0];
                b00 = g00[1];
                b10 = g10[1];
                b01 = g01[1];
                b11 = g11[1];
                d00 = g00[2] * dv;
                d10 = g10[2] * dv;
                d01 = g01[2] * dv1;
                d11 = g11[2] * dv1;
                lastI = i;
                haveCorners = true;
            }
            const T du = u - T(i);
            const T su = fade(du);
            const T du1 = du - T(1);
            const T c00 = a00 + b00 * du + d00;
            const T c10 = a10 + b10 * du1 + d10;
            const T c01 = a01 + b01 * du + d01;
            const T c11 = a11 + b11 * du1 + d11;
            const T r = (T(1) - su) * (T(1) - sv) * c00 + su * (T(1) - sv) * c10 + (T(1) - su) * sv * c01 +
                        su * sv * c11;
            out[n] += weight * (Absolute ? std::fabs(r) : r);
        }
    }

    static std::int64_t wrap(std::int64_t a, std::int32_t period) {
        const std::int64_t r = a % period;
        return r < 0 ? r + period : r;
    }
    // Steps shared by the constructors: gradients and fade (from the seed), then
    // the cell sizes fitted to the tile, before the division by inverseScale.
    void setupGradients(T amplitude, std::int32_t seed, bool quinticFade);
    void fitCells(const CellSize& cellSize);
    void applyInverseScale(T inverseScale);
};

extern template class NoiseField<double>;

} // namespace lustrane
