#include "effects/animalfur/AnimalFurFilter.h"

namespace lustrane {

AnimalFurFilter::AnimalFurFilter() : m_pipeline8(this), m_pipeline16(this) {}

int AnimalFurFilter::outputLayerMode(int, const ParameterMap&) const {
    return 4;
}

// The effect's own parameters come with its renderer; the umbrella registers the common ones.
void AnimalFurFilter::defineParameters() {}

QString AnimalFurFilter::shortName() const {
    return QStringLiteral("Fur");
}

} // namespace lustrane
