#include "effects/shadow/ShadowFilter.h"
#include "filter/ParameterMap.h"

namespace lustrane {

const EffectIdentity ShadowFilter::kIdentity = {kCode, QT_TRANSLATE_NOOP("QObject", "Shadow"), 13, false};

ShadowFilter::ShadowFilter() : m_pipeline8(this), m_pipeline16(this) {}

int ShadowFilter::outputLayerMode(int, const ParameterMap& parameters) const {
    // 4 when "Reflect selection color" is on.
    return parameterBool(parameters, kReflectSelectionColor) ? 4 : 2;
}

// The effect's own parameters come with its renderer; the umbrella registers the common ones.
void ShadowFilter::defineParameters() {}

QString ShadowFilter::shortName() const {
    return QStringLiteral("Shadow");
}

} // namespace lustrane
