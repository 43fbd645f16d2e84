/*
 * Sets up the octaves of a fractal noise field: how many are in use, how much each weighs and how
 * far its lattice is shifted. The octave sums in the header read these three on each query, so
 * octaveWeights or a subclass must fill them before the first one.
 */
#include "renderkit/fields/FBMField.h"

namespace lustrane {

template <class T>
FBMField<T>::FBMField(std::int32_t seed, bool seamless, const TileSize& tileSize)
    : NoiseField<T>(seed, seamless, tileSize) {
    // octaveCount is still 0 here, so until weights are set the octave sums come out as 0.
    setOffsets();
}

template <class T>
FBMField<T>::FBMField(const CellSize& cellSize, T amplitude, std::int32_t seed, T ratio_, T inverseScale,
                      bool seamless, const TileSize& tileSize, bool quinticFade)
    : NoiseField<T>(cellSize, amplitude, seed, inverseScale, seamless, tileSize, quinticFade) {
    octaveWeights(*this, ratio_);
}

template <class T>
void FBMField<T>::setOffsets() {
    // Shifts in lattice cells, added after an octave's scaling. Without them all octaves would
    // have a lattice corner at the image origin and read the same gradients there.
    static constexpr double kOffsets[kMaxOctaves][2] = {
        {0.0, 0.0}, {23.1, 32.3}, {57.5, 69.2}, {117.4, 138.6}, {202.2, 277.7}};
    for (int k = 0; k < kMaxOctaves; ++k) {
        offsets[k][0] = T(kOffsets[k][0]);
        offsets[k][1] = T(kOffsets[k][1]);
    }
}

template <class T>
void FBMField<T>::valuesAtPixels4(const std::int32_t xs[4], const std::int32_t ys[4], T out[4]) const {
    for (int i = 0; i < 4; ++i)
        out[i] = fbmAt(T(xs[i]), T(ys[i]));
}

template <class T>
void FBMField<T>::valuesAtPoints4(const T xs[4], const T ys[4], T out[4]) const {
    for (int i = 0; i < 4; ++i)
        out[i] = fbmAt(xs[i], ys[i]);
}

template <class T>
void octaveWeights(FBMField<T>& field, T ratio) {
    constexpr int n = FBMField<T>::kMaxOctaves;
    T raw[n];
    T power = 1;
    T sum = 0;
    for (int k = 0; k < n; ++k) {
        raw[k] = power;
        sum += power;
        power *= ratio;
    }
    int count = n;
    for (int k = 0; k < n; ++k) {
        raw[k] /= sum;
        // Testing count == n keeps the first cut. Ratio 0.5 leaves 0.032 for the fifth octave and
        // keeps all five; ratio 0.4 leaves 0.016 and keeps four.
        if (count == n && raw[k] < T(0.03))
            count = k;
    }
    T used = 0;
    for (int k = 0; k < count; ++k)
        used += raw[k];
    // The kept weights add up to 1.33, not 1, so sums can pass the amplitude and fbmAt clamps
    // them.
    for (int k = 0; k < n; ++k)
        field.weights[k] = k < count ? raw[k] / used * T(1.33) : T(0);
    field.octaveCount = count;
    field.ratio = ratio;
    field.setOffsets();
}

template class FBMField<double>;
template void octaveWeights<double>(FBMField<double>&, double);

} // namespace lustrane
