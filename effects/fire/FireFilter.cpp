#include "effects/fire/FireFilter.h"

namespace lustrane {

const EffectIdentity FireFilter::kIdentity = {kCode, QT_TRANSLATE_NOOP("QObject", "Fire"), 7, false};

FireFilter::FireFilter() : m_pipeline8(this), m_pipeline16(this) {}

int FireFilter::outputLayerMode(int, const ParameterMap&) const {
    return 1;
}

// The effect's own parameters come with its renderer; the umbrella registers the common ones.
void FireFilter::defineParameters() {}

QString FireFilter::shortName() const {
    return QStringLiteral("Fire");
}

} // namespace lustrane
