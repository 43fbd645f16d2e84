#include "effects/stonewall/StoneWallFilter.h"

namespace lustrane {

const EffectIdentity StoneWallFilter::kIdentity = {kCode, QT_TRANSLATE_NOOP("QObject", "Stone Wall"), 26,
                                                   false};

StoneWallFilter::StoneWallFilter() : m_pipeline8(this), m_pipeline16(this) {}

int StoneWallFilter::outputLayerMode(int, const ParameterMap&) const {
    return 1;
}

// The effect's own parameters come with its renderer; the umbrella registers the common ones.
void StoneWallFilter::defineParameters() {}

QString StoneWallFilter::shortName() const {
    return QStringLiteral("StoneWall");
}

} // namespace lustrane
