#include "effects/shadow/ShadowFilter.h"
#include "filter/ParameterMap.h"

namespace lustrane {

const EffectIdentity ShadowFilter::kIdentity = {kCode, QT_TRANSLATE_NOOP("QObject", "Shadow"), 13, false};

ShadowFilter::ShadowFilter() : EffectFilterWith(kCode) {}

int ShadowFilter::outputLayerMode(int, const ParameterMap& parameters) const {
    // 4 when "Reflect selection color" is on.
    return parameterBool(parameters, kReflectSelectionColor) ? 4 : 2;
}

QString ShadowFilter::shortName() const {
    return QStringLiteral("Shadow");
}

} // namespace lustrane
