#include "effects/marble/MarbleFilter.h"

namespace lustrane {

const EffectIdentity MarbleFilter::kIdentity = {kCode, QT_TRANSLATE_NOOP("QObject", "Marble"), 22, false};

MarbleFilter::MarbleFilter() : m_pipeline8(this), m_pipeline16(this) {}

int MarbleFilter::outputLayerMode(int, const ParameterMap&) const {
    return 1;
}

// The effect's own parameters come with its renderer; the umbrella registers the common ones.
void MarbleFilter::defineParameters() {}

QString MarbleFilter::shortName() const {
    return QStringLiteral("Marble");
}

} // namespace lustrane
