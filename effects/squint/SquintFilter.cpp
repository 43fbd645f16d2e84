#include "effects/squint/SquintFilter.h"

namespace lustrane {

const EffectIdentity SquintFilter::kIdentity = {kCode, QT_TRANSLATE_NOOP("QObject", "Squint"), 25, false};

SquintFilter::SquintFilter() : EffectFilterWith(kCode) {}

int SquintFilter::outputLayerMode(int, const ParameterMap&) const {
    return 4;
}

QString SquintFilter::shortName() const {
    return QStringLiteral("Squint");
}

} // namespace lustrane
