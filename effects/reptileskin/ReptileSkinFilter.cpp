#include "effects/reptileskin/ReptileSkinFilter.h"

namespace lustrane {

const EffectIdentity ReptileSkinFilter::kIdentity = {kCode, QT_TRANSLATE_NOOP("QObject", "Reptile Skin"), 23,
                                                     false};

ReptileSkinFilter::ReptileSkinFilter() : EffectFilterWith(kCode) {}

int ReptileSkinFilter::outputLayerMode(int, const ParameterMap&) const {
    return 4;
}

QString ReptileSkinFilter::shortName() const {
    return QStringLiteral("ReptileSkin");
}

} // namespace lustrane
