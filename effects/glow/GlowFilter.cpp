#include "effects/glow/GlowFilter.h"
#include "filter/ParameterMap.h"

namespace lustrane {

const EffectIdentity GlowFilter::kIdentity = {kCode, QT_TRANSLATE_NOOP("QObject", "Glow"), 9, false};

GlowFilter::GlowFilter() : EffectFilterWith(kCode) {}

int GlowFilter::outputLayerMode(int, const ParameterMap& parameters) const {
    // 2 only for "Outside Glow".
    return parameterInt(parameters, kGlowType) == kOutsideGlow ? 2 : 1;
}

QString GlowFilter::shortName() const {
    return QStringLiteral("Glow");
}

} // namespace lustrane
