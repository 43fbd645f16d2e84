#include "effects/glass/GlassFilter.h"

namespace lustrane {

const EffectIdentity GlassFilter::kIdentity = {kCode, QT_TRANSLATE_NOOP("QObject", "Glass"), 8, false};

GlassFilter::GlassFilter() : m_pipeline8(this), m_pipeline16(this) {}

int GlassFilter::outputLayerMode(int, const ParameterMap&) const {
    return 4;
}

// The effect's own parameters come with its renderer; the umbrella registers the common ones.
void GlassFilter::defineParameters() {}

QString GlassFilter::shortName() const {
    return QStringLiteral("Glass");
}

} // namespace lustrane
