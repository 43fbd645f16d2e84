#include "effects/snowdrift/SnowDriftFilter.h"

namespace lustrane {

const EffectIdentity SnowDriftFilter::kIdentity = {kCode, QT_TRANSLATE_NOOP("QObject", "Snow"), 15, false};

SnowDriftFilter::SnowDriftFilter() : EffectFilterWith(kCode) {}

int SnowDriftFilter::outputLayerMode(int, const ParameterMap&) const {
    return 4;
}

QString SnowDriftFilter::shortName() const {
    return QStringLiteral("SnowDrift");
}

} // namespace lustrane
