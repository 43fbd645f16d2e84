#include "effects/star/StarFilter.h"

namespace lustrane {

const EffectIdentity StarFilter::kIdentity = {kCode, QT_TRANSLATE_NOOP("QObject", "Star"), 27, false};

StarFilter::StarFilter() : m_pipeline8(this), m_pipeline16(this) {}

int StarFilter::outputLayerMode(int, const ParameterMap&) const {
    return 1;
}

// The effect's own parameters come with its renderer; the umbrella registers the common ones.
void StarFilter::defineParameters() {}

QString StarFilter::shortName() const {
    return QStringLiteral("Super Star");
}

} // namespace lustrane
