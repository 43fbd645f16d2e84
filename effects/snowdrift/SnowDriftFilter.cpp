#include "effects/snowdrift/SnowDriftFilter.h"

namespace lustrane {

const EffectIdentity SnowDriftFilter::kIdentity = {kCode, QT_TRANSLATE_NOOP("QObject", "Snow"), 15, false};

SnowDriftFilter::SnowDriftFilter() : m_pipeline8(this), m_pipeline16(this) {}

int SnowDriftFilter::outputLayerMode(int, const ParameterMap&) const {
    return 4;
}

// The effect's own parameters come with its renderer; the umbrella registers the common ones.
void SnowDriftFilter::defineParameters() {}

QString SnowDriftFilter::shortName() const {
    return QStringLiteral("SnowDrift");
}

} // namespace lustrane
