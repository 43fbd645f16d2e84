#include "effects/extrude/ExtrudeFilter.h"

namespace lustrane {

const EffectIdentity ExtrudeFilter::kIdentity = {kCode, QT_TRANSLATE_NOOP("QObject", "Extrude"), 6, false};

ExtrudeFilter::ExtrudeFilter() : m_pipeline8(this), m_pipeline16(this) {}

int ExtrudeFilter::outputLayerMode(int, const ParameterMap&) const {
    return 4;
}

// The effect's own parameters come with its renderer; the umbrella registers the common ones.
void ExtrudeFilter::defineParameters() {}

QString ExtrudeFilter::shortName() const {
    return QStringLiteral("Extrude");
}

} // namespace lustrane
