#include "effects/electrify/ElectrifyFilter.h"

namespace lustrane {

const EffectIdentity ElectrifyFilter::kIdentity = {kCode, QT_TRANSLATE_NOOP("QObject", "Electrify"), 5,
                                                   false};

ElectrifyFilter::ElectrifyFilter() : m_pipeline8(this), m_pipeline16(this) {}

int ElectrifyFilter::outputLayerMode(int, const ParameterMap&) const {
    return 4;
}

// The effect's own parameters come with its renderer; the umbrella registers the common ones.
void ElectrifyFilter::defineParameters() {}

QString ElectrifyFilter::shortName() const {
    return QStringLiteral("Electrify");
}

} // namespace lustrane
