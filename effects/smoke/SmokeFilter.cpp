#include "effects/smoke/SmokeFilter.h"

namespace lustrane {

const EffectIdentity SmokeFilter::kIdentity = {kCode, QT_TRANSLATE_NOOP("QObject", "Smoke"), 14, false};

SmokeFilter::SmokeFilter() : EffectFilterWith(kCode) {}

int SmokeFilter::outputLayerMode(int, const ParameterMap&) const {
    return 1;
}

QString SmokeFilter::shortName() const {
    return QStringLiteral("Smoke");
}

} // namespace lustrane
