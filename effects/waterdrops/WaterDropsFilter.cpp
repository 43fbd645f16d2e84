#include "effects/waterdrops/WaterDropsFilter.h"

namespace lustrane {

const EffectIdentity WaterDropsFilter::kIdentity = {kCode, QT_TRANSLATE_NOOP("QObject", "Water Drops"), 30,
                                                    false};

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
