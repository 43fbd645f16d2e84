#include "effects/brushedmetal/BrushedMetalFilter.h"

namespace lustrane {

const EffectIdentity BrushedMetalFilter::kIdentity = {kCode, QT_TRANSLATE_NOOP("QObject", "Brushed Metal"),
                                                      18, false};

BrushedMetalFilter::BrushedMetalFilter() : m_pipeline8(this), m_pipeline16(this) {}

int BrushedMetalFilter::outputLayerMode(int, const ParameterMap&) const {
    return 1;
}

// The effect's own parameters come with its renderer; the umbrella registers the common ones.
void BrushedMetalFilter::defineParameters() {}

QString BrushedMetalFilter::shortName() const {
    return QStringLiteral("BrushedMetal");
}

} // namespace lustrane
