#include "effects/stonewall/StoneWallFilter.h"

namespace lustrane {

const EffectIdentity StoneWallFilter::kIdentity = {kCode, QT_TRANSLATE_NOOP("QObject", "Stone Wall"), 26,
                                                   false};

StoneWallFilter::StoneWallFilter() : EffectFilterWith(kCode) {}

int StoneWallFilter::outputLayerMode(int, const ParameterMap&) const {
    return 1;
}

QString StoneWallFilter::shortName() const {
    return QStringLiteral("StoneWall");
}

} // namespace lustrane
