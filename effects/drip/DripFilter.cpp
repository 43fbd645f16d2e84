#include "effects/drip/DripFilter.h"

namespace lustrane {

const EffectIdentity DripFilter::kIdentity = {kCode, QT_TRANSLATE_NOOP("QObject", "Drip"), 4, false};

DripFilter::DripFilter() : EffectFilterWith(kCode) {}

int DripFilter::outputLayerMode(int, const ParameterMap&) const {
    return 4;
}

QString DripFilter::shortName() const {
    return QStringLiteral("Drip");
}

} // namespace lustrane
