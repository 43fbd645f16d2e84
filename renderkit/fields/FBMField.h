#pragma once

#include "renderkit/fields/NoiseField.h"
#include "renderkit/fields/NoiseRowAccumulator.h"
#include "renderkit/fields/SumCompaction.h"

#include <type_traits>

namespace lustrane {

// Up to five octaves of lattice noise; octave k has 2^k times the cells of the first.
template <class T> class FBMField : public NoiseField<T> {
public:
    static constexpr int kMaxOctaves = 5;

    FBMField(const CellSize& cellSize, T amplitude, std::int32_t seed, T ratio, T inverseScale, bool seamless,
             const TileSize& tileSize, bool quinticFade);
    // Only the tables; NoiseField::setup and octaveWeights (or a subclass's own
    // weights) complete the field.
    FBMField(std::int32_t seed, bool seamless, const TileSize& tileSize);
    ~FBMField() override = default;

    T valueAtPixel(std::int32_t x, std::int32_t y) const override { return fbmAt(T(x), T(y)); }
    T valueAtPoint(T x, T y) const override { return fbmAt(x, y); }

    // Four fractal sums at once. Always the plain fractal sum, also in the
    // turbulence fields, which inherit these unchanged.
    virtual void valuesAtPixels4(const std::int32_t xs[4], const std::int32_t ys[4], T out[4]) const;
    virtual void valuesAtPoints4(const T xs[4], const T ys[4], T out[4]) const;

    // Non-virtual fractal sum, clamped.
    T fbmAt(T x, T y) const { return this->clampValue(octaveSum<false>(x, y)); }

    // Sum over the octaves in use of weight × noise (or × |noise|), unclamped.
    template <bool Absolute> T octaveSum(T x, T y) const {
        T u = x * this->inverseCellWidth;
        T v = y * this->inverseCellHeight;
        std::int32_t pu = this->periodX;
        std::int32_t pv = this->periodY;
        T s = 0;
        for (std::int32_t k = 0; k < octaveCount; ++k) {
            const T n = this->lattice(u + offsets[k][0], v + offsets[k][1], pu, pv);
            s += weights[k] * (Absolute ? std::fabs(n) : n);
            u *= T(2);
            v *= T(2);
            pu *= 2;
            pv *= 2;
        }
        return s;
    }

    // The unclamped octave sum for the pixels (x0 .. x0 + count - 1, y), identical to octaveSum.
    template <bool Absolute>
    void octaveSumRow(std::int32_t x0, std::int32_t y, std::int32_t count, T* out) const {
        for (std::int32_t n = 0; n < count; ++n)
            out[n] = T(0);
        T v = T(y) * this->inverseCellHeight;
        T uScale = this->inverseCellWidth;
        std::int32_t pu = this->periodX;
        std::int32_t pv = this->periodY;
        // uScale doubles exactly, so x × uScale rounds like the doubled x × inverseCellWidth.
        for (std::int32_t k = 0; k < octaveCount; ++k) {
            addNoiseRow<Absolute>(x0, count, uScale, offsets[k][0], v + offsets[k][1], pu, pv, weights[k],
                                  out);
            uScale *= T(2);
            v *= T(2);
            pu *= 2;
            pv *= 2;
        }
    }

    // The unclamped octave sum at the positions (xs[i], y), identical to octaveSum.
    template <bool Absolute> void octaveSumPoints(const T* xs, T y, std::int32_t count, T* out) const {
        for (std::int32_t n = 0; n < count; ++n)
            out[n] = T(0);
        T v = y * this->inverseCellHeight;
        T uScale = this->inverseCellWidth;
        std::int32_t pu = this->periodX;
        std::int32_t pv = this->periodY;
        for (std::int32_t k = 0; k < octaveCount; ++k) {
            addNoisePoints<Absolute>(xs, count, uScale, offsets[k][0], v + offsets[k][1], pu, pv, weights[k],
                                     out);
            uScale *= T(2);
            v *= T(2);
            pu *= 2;
            pv *= 2;
        }
    }

    // The unclamped octave sums at the points (xs[i], ys[i]), identical to octaveSum.
    template <bool Absolute>
    void octaveSumsAtPoints(const T* xs, const T* ys, std::int32_t count, T* out) const {
        std::int32_t done = 0;
        if constexpr (std::is_same_v<T, double>)
            done = NoiseRowAccumulator::octaveSums(*this, octaveCount, weights, offsets, xs, ys, count, out,
                                                   Absolute);
        for (std::int32_t n = done; n < count; ++n)
            out[n] = octaveSum<Absolute>(xs[n], ys[n]);
    }

    // fbmAt at the points (xs[i], ys[i]).
    void fbmAtPoints(const T* xs, const T* ys, std::int32_t count, T* out) const {
        octaveSumsAtPoints<false>(xs, ys, count, out);
        for (std::int32_t n = 0; n < count; ++n)
            out[n] = this->clampValue(out[n]);
    }

    // fbmAt at the positions (xs[i], y).
    void fbmPoints(const T* xs, T y, std::int32_t count, T* out) const {
        octaveSumPoints<false>(xs, y, count, out);
        for (std::int32_t n = 0; n < count; ++n)
            out[n] = this->clampValue(out[n]);
    }

    // fbmAt for a run of pixels of one row.
    void fbmRow(std::int32_t x0, std::int32_t y, std::int32_t count, T* out) const {
        octaveSumRow<false>(x0, y, count, out);
        for (std::int32_t n = 0; n < count; ++n)
            out[n] = this->clampValue(out[n]);
    }

    // fbmRow for a caller that needs the values only where they are at most threshold: a pixel whose
    // sum is bound to end above threshold gets no further octaves and some value above threshold;
    // every other pixel gets fbmRow's value. The scratch arrays hold count entries each.
    void fbmRowUpTo(std::int32_t x0, std::int32_t y, std::int32_t count, T threshold, T* out, T* xs,
                    std::int32_t* index, T* sums) const {
        if (!(threshold < this->amplitude) || octaveCount < 2) {
            fbmRow(x0, y, count, out);
            return;
        }
        T v = T(y) * this->inverseCellHeight;
        T uScale = this->inverseCellWidth;
        std::int32_t pu = this->periodX;
        std::int32_t pv = this->periodY;
        T rest = 0;
        for (std::int32_t k = 0; k < octaveCount; ++k)
            rest += weights[k];
        std::int32_t live = count;
        for (std::int32_t n = 0; n < count; ++n) {
            sums[n] = T(0);
            index[n] = n;
            xs[n] = T(x0 + n);
        }
        for (std::int32_t k = 0; k < octaveCount; ++k) {
            if (k > 0) {
                // Octaves left can move a sum by at most this (with room for rounding).
                const T a = std::fabs(this->amplitude);
                const T reach = rest * T(kNoiseReach) * a * T(1.000001) + a * T(1e-9);
                if constexpr (std::is_same_v<T, double>) {
                    live = SumCompaction::keepUpTo(sums, index, xs, live, reach, threshold, this->amplitude,
                                                   out);
                } else {
                    // Without a branch, which the sums would mispredict: every sum is written out
                    // and moved down, and only those that go on are counted; a later write gives
                    // their value.
                    std::int32_t kept = 0;
                    for (std::int32_t m = 0; m < live; ++m) {
                        const T sum = sums[m];
                        const std::int32_t at = index[m];
                        const T x = xs[m];
                        out[at] = this->clampValue(sum);
                        sums[kept] = sum;
                        index[kept] = at;
                        xs[kept] = x;
                        kept += !(sum - reach > threshold);
                    }
                    live = kept;
                }
            }
            addNoisePoints<false>(xs, live, uScale, offsets[k][0], v + offsets[k][1], pu, pv, weights[k],
                                  sums);
            rest -= weights[k];
            uScale *= T(2);
            v *= T(2);
            pu *= 2;
            pv *= 2;
        }
        for (std::int32_t m = 0; m < live; ++m)
            out[index[m]] = this->clampValue(sums[m]);
    }

    // NoiseField's row sums, in vector lanes where the processor has them; the same values either way.
    template <bool Absolute>
    void addNoiseRow(std::int32_t x0, std::int32_t count, T uScale, T uOffset, T v, std::int32_t pu,
                     std::int32_t pv, T weight, T* out) const {
        if constexpr (std::is_same_v<T, double>)
            NoiseRowAccumulator::row(*this, Absolute, x0, count, uScale, uOffset, v, pu, pv, weight, out);
        else
            NoiseField<T>::template accumulateRow<Absolute>(x0, count, uScale, uOffset, v, pu, pv, weight,
                                                            out);
    }
    template <bool Absolute>
    void addNoisePoints(const T* xs, std::int32_t count, T uScale, T uOffset, T v, std::int32_t pu,
                        std::int32_t pv, T weight, T* out) const {
        if constexpr (std::is_same_v<T, double>)
            NoiseRowAccumulator::points(*this, Absolute, xs, count, uScale, uOffset, v, pu, pv, weight, out);
        else
            NoiseField<T>::template accumulatePoints<Absolute>(xs, count, uScale, uOffset, v, pu, pv, weight,
                                                               out);
    }

    // |lattice noise| / amplitude never exceeds this: corners of at most 1.2 × (0.5 + |du| + |dv|),
    // blended with fade weights, reach at most 1.2 × 1.5.
    static constexpr double kNoiseReach = 1.8;

    std::int32_t octaveCount = 0;
    T weights[kMaxOctaves] = {};
    T offsets[kMaxOctaves][2] = {};
    T ratio = 0;

    // The fixed per-octave offsets of the lattice coordinates.
    void setOffsets();
};

// The octave weights of a fractal field (whose noise part is set up) for the gain ratio:
// weights r^k normalised, cut at the first below 0.03, renormalised and × 1.33.
template <class T> void octaveWeights(FBMField<T>& field, T ratio);

extern template class FBMField<double>;
extern template void octaveWeights<double>(FBMField<double>&, double);

} // namespace lustrane
