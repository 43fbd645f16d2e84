#include "effects/lightning/LightningFilter.h"

namespace lustrane {

const EffectIdentity LightningFilter::kIdentity = {kCode, QT_TRANSLATE_NOOP("QObject", "Lightning"), 21,
                                                   false};

LightningFilter::LightningFilter() : EffectFilterWith(kCode) {}

int LightningFilter::outputLayerMode(int, const ParameterMap&) const {
    return 1;
}

QString LightningFilter::shortName() const {
    return QStringLiteral("Lightning");
}

} // namespace lustrane
