#include "effects/waterdrops/WaterDropsFilter.h"

namespace lustrane {

WaterDropsFilter::WaterDropsFilter() : m_pipeline8(this), m_pipeline16(this) {}

int WaterDropsFilter::outputLayerMode(int, const ParameterMap&) const {
    return 4;
}

// The effect's own parameters come with its renderer; the umbrella registers the common ones.
void WaterDropsFilter::defineParameters() {}

QString WaterDropsFilter::shortName() const {
    return QStringLiteral("WaterDrops");
}

} // namespace lustrane
