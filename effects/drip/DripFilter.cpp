#include "effects/drip/DripFilter.h"

namespace lustrane {

const EffectIdentity DripFilter::kIdentity = {kCode, QT_TRANSLATE_NOOP("QObject", "Drip"), 4, false};

DripFilter::DripFilter() : m_pipeline8(this), m_pipeline16(this) {}

int DripFilter::outputLayerMode(int, const ParameterMap&) const {
    return 4;
}

// The effect's own parameters come with its renderer; the umbrella registers the common ones.
void DripFilter::defineParameters() {}

QString DripFilter::shortName() const {
    return QStringLiteral("Drip");
}

} // namespace lustrane
