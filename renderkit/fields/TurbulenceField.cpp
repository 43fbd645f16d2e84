/*
 * Builds the fractal noise base, then scales its octave weights by 1.13 and sets threshold to 3%
 * of the amplitude, which the header's evaluators subtract from each sum before clamping.
 */
#include "renderkit/fields/TurbulenceField.h"

namespace lustrane {

template <class T>
TurbulenceField<T>::TurbulenceField(const CellSize& cellSize, T amplitude, std::int32_t seed, T ratio,
                                    T inverseScale, bool seamless, const TileSize& tileSize, bool quinticFade)
    : FBMField<T>(cellSize, amplitude, seed, ratio, inverseScale, seamless, tileSize, quinticFade) {
    for (std::int32_t k = 0; k < this->octaveCount; ++k)
        this->weights[k] *= T(1.13);
    threshold = T(0.03) * amplitude;
}

template class TurbulenceField<double>;

} // namespace lustrane
