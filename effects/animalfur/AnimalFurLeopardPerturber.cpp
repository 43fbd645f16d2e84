/*
 * Builds the noise field behind the Leopard's rough outlines and manages the rectangle of kept
 * values. Points outside that rectangle are read straight from the field.
 */
#include "effects/animalfur/AnimalFurLeopardPerturber.h"

#include "effects/animalfur/AnimalFurParameterKeys.h"

#include <limits>

namespace lustrane {

AnimalFurLeopardPerturber::AnimalFurLeopardPerturber(const ParameterMap& parameters, double scale,
                                                     const Rect& renderRect, double size, double amount)
    : m_maxPerturbation(amount * size / scale) {
    // Cells stay in full-resolution pixels while the amplitude is already divided by scale: size
    // 20, amount 0.5 and scale 2 give 5 render pixels.
    m_field = std::make_unique<NoiseField<double>>(CellSize{size, size}, m_maxPerturbation,
                                                   parameterInt(parameters, animalfur::RandomSeed), scale,
                                                   parameterBool(parameters, animalfur::SeamlessTile),
                                                   TileSize{renderRect.width(), renderRect.height()}, true);
}

void AnimalFurLeopardPerturber::keepValuesIn(const Rect& rect) {
    // A band of a tile's coat, not a whole coat: its values fit in a few megabytes.
    constexpr std::int64_t kMostValues = std::int64_t(1) << 19;
    // Reset first, so a refused rectangle leaves no earlier one active.
    m_kept.clear();
    m_keptRect = Rect();
    // The product is taken in 64 bits; 1024 by 512 just fits.
    if (rect.isEmpty() || std::int64_t(rect.width()) * rect.height() > kMostValues)
        return;
    m_keptRect = rect;
    m_kept.assign(static_cast<std::size_t>(rect.width()) * static_cast<std::size_t>(rect.height()),
                  std::numeric_limits<double>::quiet_NaN());
}

} // namespace lustrane
