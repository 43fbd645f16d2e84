/*
 * Sets up the noise that makes coat marks irregular. Each constructor derives cell sizes and
 * amplitudes from the pattern settings, builds its noise fields once and keeps the largest
 * possible shift, so later queries only read the fields.
 */
#include "effects/animalfur/patterns/AnimalFurPerturber.h"

#include "image/RandomGenerator.h"

#include <algorithm>
#include <cmath>

namespace lustrane {

namespace {
TileSize tileOf(const Rect& renderRect) {
    return TileSize{renderRect.right - renderRect.left, renderRect.bottom - renderRect.top};
}
} // namespace

AnimalFurPerturber::AnimalFurPerturber(const AnimalFurPatternSettings& settings, double scale,
                                       const Rect& renderRect, double spacing, double radiusRender,
                                       double radiusFull) {
    const int variation = settings.variation;
    const int seed = settings.seed;
    const bool seamless = settings.tile;
    const TileSize tile = tileOf(renderRect);

    // Grows with variation up to 60 and then stays: at 60 or more the edge moves by at most 0.36
    // of the radius.
    const double edgeAmplitude = radiusRender * 0.006 * std::min(60, variation);
    const double edgeCell = 1.5 * radiusFull;
    m_edgeNoise = std::make_unique<NoiseField<double>>(CellSize{edgeCell, edgeCell}, edgeAmplitude, seed,
                                                       scale, seamless, tile, true);

    // The bulges get denser as variation rises: their cells shrink from 20 spacings at 0 to 3
    // spacings at 100. The amplitude is zero up to 30 and reaches 0.56 of the radius at 100.
    const double broadCell = (variation * 0.01 * -17.0 + 20.0) * spacing;
    const double broadAmplitude = radiusRender * 0.008 * std::max(0, variation - 30);
    m_broadNoise = std::make_unique<NoiseField<double>>(CellSize{broadCell, broadCell}, broadAmplitude,
                                                        offsetSeed(seed, 23), scale, seamless, tile, true);
    // The two noises are added, so their bounds add too.
    m_maxPerturbation = edgeAmplitude + broadAmplitude;
}

// The bound is set before the body runs, which passes it on as the field's amplitude. The offset
// is in render pixels: at scale 4 it is 30000 / 4 = 7500.
AnimalFurGiraffePerturber::AnimalFurGiraffePerturber(const AnimalFurPatternSettings& settings, double scale,
                                                     const Rect& renderRect, double cellSize, double amount)
    : m_maxPerturbation(amount * cellSize / scale),
      m_secondOffset(static_cast<int>(std::lround(kSecondComponentOffset / (scale > 0.0 ? scale : 1.0)))) {
    m_field =
        std::make_unique<NoiseField<double>>(CellSize{cellSize, cellSize}, m_maxPerturbation, settings.seed,
                                             scale, settings.tile, tileOf(renderRect), true);
}

} // namespace lustrane
