#include "effects/clouds/CloudsFilter.h"

namespace lustrane {

const EffectIdentity CloudsFilter::kIdentity = {kCode, QT_TRANSLATE_NOOP("QObject", "Clouds"), 19, false};

CloudsFilter::CloudsFilter() : m_pipeline8(this), m_pipeline16(this) {}

int CloudsFilter::outputLayerMode(int, const ParameterMap&) const {
    return 4;
}

// The effect's own parameters come with its renderer; the umbrella registers the common ones.
void CloudsFilter::defineParameters() {}

QString CloudsFilter::shortName() const {
    return QStringLiteral("Clouds");
}

} // namespace lustrane
