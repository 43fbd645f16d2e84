#include "effects/star/StarFilter.h"

namespace lustrane {

const EffectIdentity StarFilter::kIdentity = {kCode, QT_TRANSLATE_NOOP("QObject", "Star"), 27, false};

StarFilter::StarFilter() : EffectFilterWith(kCode) {}

int StarFilter::outputLayerMode(int, const ParameterMap&) const {
    return 1;
}

QString StarFilter::shortName() const {
    return QStringLiteral("Super Star");
}

} // namespace lustrane
