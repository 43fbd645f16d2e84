#include "effects/lightning/LightningFilter.h"

namespace lustrane {

const EffectIdentity LightningFilter::kIdentity = {kCode, QT_TRANSLATE_NOOP("QObject", "Lightning"), 21,
                                                   false};

LightningFilter::LightningFilter() : m_pipeline8(this), m_pipeline16(this) {}

int LightningFilter::outputLayerMode(int, const ParameterMap&) const {
    return 1;
}

// The effect's own parameters come with its renderer; the umbrella registers the common ones.
void LightningFilter::defineParameters() {}

QString LightningFilter::shortName() const {
    return QStringLiteral("Lightning");
}

} // namespace lustrane
