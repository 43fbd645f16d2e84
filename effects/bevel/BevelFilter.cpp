#include "effects/bevel/BevelFilter.h"

namespace lustrane {

BevelFilter::BevelFilter() : m_pipeline8(this), m_pipeline16(this) {}

int BevelFilter::outputLayerMode(int, const ParameterMap&) const {
    return 1;
}

// The effect's own parameters come with its renderer; the umbrella registers the common ones.
void BevelFilter::defineParameters() {}

QString BevelFilter::shortName() const {
    return QStringLiteral("Bevel");
}

} // namespace lustrane
