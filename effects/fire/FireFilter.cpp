#include "effects/fire/FireFilter.h"

namespace lustrane {

const EffectIdentity FireFilter::kIdentity = {kCode, QT_TRANSLATE_NOOP("QObject", "Fire"), 7, false};

FireFilter::FireFilter() : EffectFilterWith(kCode) {}

int FireFilter::outputLayerMode(int, const ParameterMap&) const {
    return 1;
}

QString FireFilter::shortName() const {
    return QStringLiteral("Fire");
}

} // namespace lustrane
