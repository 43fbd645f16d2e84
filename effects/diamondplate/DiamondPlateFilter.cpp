#include "effects/diamondplate/DiamondPlateFilter.h"

namespace lustrane {

const EffectIdentity DiamondPlateFilter::kIdentity = {kCode, QT_TRANSLATE_NOOP("QObject", "Diamond Plate"),
                                                      20, false};

DiamondPlateFilter::DiamondPlateFilter() : EffectFilterWith(kCode) {}

int DiamondPlateFilter::outputLayerMode(int, const ParameterMap&) const {
    return 1;
}

QString DiamondPlateFilter::shortName() const {
    return QStringLiteral("DiamondPlate");
}

} // namespace lustrane
