#include "effects/reptileskin/ReptileSkinFilter.h"

namespace lustrane {

const EffectIdentity ReptileSkinFilter::kIdentity = {kCode, QT_TRANSLATE_NOOP("QObject", "Reptile Skin"), 23,
                                                     false};

ReptileSkinFilter::ReptileSkinFilter() : m_pipeline8(this), m_pipeline16(this) {}

int ReptileSkinFilter::outputLayerMode(int, const ParameterMap&) const {
    return 4;
}

// The effect's own parameters come with its renderer; the umbrella registers the common ones.
void ReptileSkinFilter::defineParameters() {}

QString ReptileSkinFilter::shortName() const {
    return QStringLiteral("ReptileSkin");
}

} // namespace lustrane
