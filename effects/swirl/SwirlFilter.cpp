#include "effects/swirl/SwirlFilter.h"

namespace lustrane {

const EffectIdentity SwirlFilter::kIdentity = {kCode, QT_TRANSLATE_NOOP("QObject", "Swirl"), 28, false};

SwirlFilter::SwirlFilter() : EffectFilterWith(kCode) {}

int SwirlFilter::outputLayerMode(int, const ParameterMap&) const {
    return 4;
}

QString SwirlFilter::shortName() const {
    return QStringLiteral("Swirl");
}

} // namespace lustrane
