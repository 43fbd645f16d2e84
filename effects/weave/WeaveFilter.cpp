#include "effects/weave/WeaveFilter.h"

namespace lustrane {

const EffectIdentity WeaveFilter::kIdentity = {kCode, QT_TRANSLATE_NOOP("QObject", "Weave"), 31, false};

WeaveFilter::WeaveFilter() : m_pipeline8(this), m_pipeline16(this) {}

int WeaveFilter::outputLayerMode(int, const ParameterMap&) const {
    return 4;
}

// The effect's own parameters come with its renderer; the umbrella registers the common ones.
void WeaveFilter::defineParameters() {}

QString WeaveFilter::shortName() const {
    return QStringLiteral("Weave");
}

} // namespace lustrane
