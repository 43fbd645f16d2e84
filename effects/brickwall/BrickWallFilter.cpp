#include "effects/brickwall/BrickWallFilter.h"

namespace lustrane {

BrickWallFilter::BrickWallFilter() : m_pipeline8(this), m_pipeline16(this) {}

int BrickWallFilter::outputLayerMode(int, const ParameterMap&) const {
    return 1;
}

// The effect's own parameters come with its renderer; the umbrella registers the common ones.
void BrickWallFilter::defineParameters() {}

QString BrickWallFilter::shortName() const {
    return QStringLiteral("BrickWall");
}

} // namespace lustrane
