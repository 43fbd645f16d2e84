#include "effects/electrify/ElectrifyFilter.h"

namespace lustrane {

const EffectIdentity ElectrifyFilter::kIdentity = {kCode, QT_TRANSLATE_NOOP("QObject", "Electrify"), 5,
                                                   false};

ElectrifyFilter::ElectrifyFilter() : EffectFilterWith(kCode) {}

int ElectrifyFilter::outputLayerMode(int, const ParameterMap&) const {
    return 4;
}

QString ElectrifyFilter::shortName() const {
    return QStringLiteral("Electrify");
}

} // namespace lustrane
