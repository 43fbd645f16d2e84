#include "effects/marble/MarbleFilter.h"

namespace lustrane {

const EffectIdentity MarbleFilter::kIdentity = {kCode, QT_TRANSLATE_NOOP("QObject", "Marble"), 22, false};

MarbleFilter::MarbleFilter() : EffectFilterWith(kCode) {}

int MarbleFilter::outputLayerMode(int, const ParameterMap&) const {
    return 1;
}

QString MarbleFilter::shortName() const {
    return QStringLiteral("Marble");
}

} // namespace lustrane
