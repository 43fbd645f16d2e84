#include "effects/waterdrops/WaterDropsFilter.h"

namespace lustrane {

const EffectIdentity WaterDropsFilter::kIdentity = {kCode, QT_TRANSLATE_NOOP("QObject", "Water Drops"), 30,
                                                    false};

WaterDropsFilter::WaterDropsFilter() : EffectFilterWith(kCode) {}

int WaterDropsFilter::outputLayerMode(int, const ParameterMap&) const {
    return 4;
}

QString WaterDropsFilter::shortName() const {
    return QStringLiteral("WaterDrops");
}

} // namespace lustrane
