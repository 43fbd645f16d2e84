#include "effects/corona/CoronaFilter.h"
#include "filter/ParameterMap.h"

namespace lustrane {

const EffectIdentity CoronaFilter::kIdentity = {kCode, QT_TRANSLATE_NOOP("QObject", "Corona"), 3, false};

CoronaFilter::CoronaFilter() : m_pipeline8(this), m_pipeline16(this) {}

int CoronaFilter::outputLayerMode(int, const ParameterMap& parameters) const {
    // 2 when "Mask selection" is on.
    return parameterBool(parameters, kMaskSelection) ? 2 : 1;
}

// The effect's own parameters come with its renderer; the umbrella registers the common ones.
void CoronaFilter::defineParameters() {}

QString CoronaFilter::shortName() const {
    return QStringLiteral("Corona");
}

} // namespace lustrane
