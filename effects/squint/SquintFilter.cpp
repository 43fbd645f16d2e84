#include "effects/squint/SquintFilter.h"

namespace lustrane {

const EffectIdentity SquintFilter::kIdentity = {kCode, QT_TRANSLATE_NOOP("QObject", "Squint"), 25, false};

SquintFilter::SquintFilter() : m_pipeline8(this), m_pipeline16(this) {}

int SquintFilter::outputLayerMode(int, const ParameterMap&) const {
    return 4;
}

// The effect's own parameters come with its renderer; the umbrella registers the common ones.
void SquintFilter::defineParameters() {}

QString SquintFilter::shortName() const {
    return QStringLiteral("Squint");
}

} // namespace lustrane
