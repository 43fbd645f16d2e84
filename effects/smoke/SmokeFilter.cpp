#include "effects/smoke/SmokeFilter.h"

namespace lustrane {

const EffectIdentity SmokeFilter::kIdentity = {kCode, QT_TRANSLATE_NOOP("QObject", "Smoke"), 14, false};

SmokeFilter::SmokeFilter() : m_pipeline8(this), m_pipeline16(this) {}

int SmokeFilter::outputLayerMode(int, const ParameterMap&) const {
    return 1;
}

// The effect's own parameters come with its renderer; the umbrella registers the common ones.
void SmokeFilter::defineParameters() {}

QString SmokeFilter::shortName() const {
    return QStringLiteral("Smoke");
}

} // namespace lustrane
