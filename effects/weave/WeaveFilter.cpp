#include "effects/weave/WeaveFilter.h"

namespace lustrane {

const EffectIdentity WeaveFilter::kIdentity = {kCode, QT_TRANSLATE_NOOP("QObject", "Weave"), 31, false};

WeaveFilter::WeaveFilter() : EffectFilterWith(kCode) {}

int WeaveFilter::outputLayerMode(int, const ParameterMap&) const {
    return 4;
}

QString WeaveFilter::shortName() const {
    return QStringLiteral("Weave");
}

} // namespace lustrane
