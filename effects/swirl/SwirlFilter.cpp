#include "effects/swirl/SwirlFilter.h"

namespace lustrane {

const EffectIdentity SwirlFilter::kIdentity = {kCode, QT_TRANSLATE_NOOP("QObject", "Swirl"), 28, false};

SwirlFilter::SwirlFilter() : m_pipeline8(this), m_pipeline16(this) {}

int SwirlFilter::outputLayerMode(int, const ParameterMap&) const {
    return 4;
}

// The effect's own parameters come with its renderer; the umbrella registers the common ones.
void SwirlFilter::defineParameters() {}

QString SwirlFilter::shortName() const {
    return QStringLiteral("Swirl");
}

} // namespace lustrane
