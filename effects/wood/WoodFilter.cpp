#include "effects/wood/WoodFilter.h"

namespace lustrane {

const EffectIdentity WoodFilter::kIdentity = {kCode, QT_TRANSLATE_NOOP("QObject", "Wood"), 32, false};

WoodFilter::WoodFilter() : m_pipeline8(this), m_pipeline16(this) {}

int WoodFilter::outputLayerMode(int, const ParameterMap&) const {
    return 1;
}

// The effect's own parameters come with its renderer; the umbrella registers the common ones.
void WoodFilter::defineParameters() {}

QString WoodFilter::shortName() const {
    return QStringLiteral("Wood");
}

} // namespace lustrane
