#include "effects/brushedmetal/BrushedMetalFilter.h"

namespace lustrane {

const EffectIdentity BrushedMetalFilter::kIdentity = {kCode, QT_TRANSLATE_NOOP("QObject", "Brushed Metal"),
                                                      18, false};

BrushedMetalFilter::BrushedMetalFilter() : EffectFilterWith(kCode) {}

int BrushedMetalFilter::outputLayerMode(int, const ParameterMap&) const {
    return 1;
}

QString BrushedMetalFilter::shortName() const {
    return QStringLiteral("BrushedMetal");
}

} // namespace lustrane
