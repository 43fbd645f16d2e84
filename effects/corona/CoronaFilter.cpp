#include "effects/corona/CoronaFilter.h"
#include "filter/ParameterMap.h"

namespace lustrane {

const EffectIdentity CoronaFilter::kIdentity = {kCode, QT_TRANSLATE_NOOP("QObject", "Corona"), 3, false};

CoronaFilter::CoronaFilter() : EffectFilterWith(kCode) {}

int CoronaFilter::outputLayerMode(int, const ParameterMap& parameters) const {
    // 2 when "Mask selection" is on.
    return parameterBool(parameters, kMaskSelection) ? 2 : 1;
}

QString CoronaFilter::shortName() const {
    return QStringLiteral("Corona");
}

} // namespace lustrane
