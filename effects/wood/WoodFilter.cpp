#include "effects/wood/WoodFilter.h"

namespace lustrane {

const EffectIdentity WoodFilter::kIdentity = {kCode, QT_TRANSLATE_NOOP("QObject", "Wood"), 32, false};

WoodFilter::WoodFilter() : EffectFilterWith(kCode) {}

int WoodFilter::outputLayerMode(int, const ParameterMap&) const {
    return 1;
}

QString WoodFilter::shortName() const {
    return QStringLiteral("Wood");
}

} // namespace lustrane
