#include "effects/clouds/CloudsFilter.h"

namespace lustrane {

const EffectIdentity CloudsFilter::kIdentity = {kCode, QT_TRANSLATE_NOOP("QObject", "Clouds"), 19, false};

CloudsFilter::CloudsFilter() : EffectFilterWith(kCode) {}

int CloudsFilter::outputLayerMode(int, const ParameterMap&) const {
    return 4;
}

QString CloudsFilter::shortName() const {
    return QStringLiteral("Clouds");
}

} // namespace lustrane
