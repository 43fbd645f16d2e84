#include "effects/glow/GlowFilter.h"
#include "filter/ParameterMap.h"

namespace lustrane {

const EffectIdentity GlowFilter::kIdentity = {kCode, QT_TRANSLATE_NOOP("QObject", "Glow"), 9, false};

GlowFilter::GlowFilter() : m_pipeline8(this), m_pipeline16(this) {}

int GlowFilter::outputLayerMode(int, const ParameterMap& parameters) const {
    // 2 only for "Outside Glow".
    return parameterInt(parameters, kGlowType) == kOutsideGlow ? 2 : 1;
}

// The effect's own parameters come with its renderer; the umbrella registers the common ones.
void GlowFilter::defineParameters() {}

QString GlowFilter::shortName() const {
    return QStringLiteral("Glow");
}

} // namespace lustrane
