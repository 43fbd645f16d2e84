#include "effects/icicles/IciclesFilter.h"

namespace lustrane {

const EffectIdentity IciclesFilter::kIdentity = {kCode, QT_TRANSLATE_NOOP("QObject", "Icicles"), 10, false};

IciclesFilter::IciclesFilter() : EffectFilterWith(kCode) {}

int IciclesFilter::outputLayerMode(int, const ParameterMap&) const {
    return 4;
}

QString IciclesFilter::shortName() const {
    return QStringLiteral("Icicles");
}

} // namespace lustrane
