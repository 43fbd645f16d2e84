#include "effects/animalfur/AnimalFurLeopardPerturber.h"

#include "effects/animalfur/AnimalFurParameterKeys.h"

namespace lustrane {

AnimalFurLeopardPerturber::AnimalFurLeopardPerturber(const ParameterMap& parameters, double scale,
                                                     const Rect& renderRect, double size, double amount)
    : m_maxPerturbation(amount * size / scale) {
    m_field = std::make_unique<NoiseField<double>>(CellSize{size, size}, m_maxPerturbation,
                                                   parameterInt(parameters, animalfur::RandomSeed), scale,
                                                   parameterBool(parameters, animalfur::SeamlessTile),
                                                   TileSize{renderRect.width(), renderRect.height()}, true);
}

} // namespace lustrane
