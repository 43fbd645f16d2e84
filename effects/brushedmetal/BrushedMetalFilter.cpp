#include "effects/brushedmetal/BrushedMetalFilter.h"

namespace lustrane {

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
