#include "effects/icicles/IciclesFilter.h"

namespace lustrane {

const EffectIdentity IciclesFilter::kIdentity = {kCode, QT_TRANSLATE_NOOP("QObject", "Icicles"), 10, false};

IciclesFilter::IciclesFilter() : m_pipeline8(this), m_pipeline16(this) {}

int IciclesFilter::outputLayerMode(int, const ParameterMap&) const {
    return 4;
}

// The effect's own parameters come with its renderer; the umbrella registers the common ones.
void IciclesFilter::defineParameters() {}

QString IciclesFilter::shortName() const {
    return QStringLiteral("Icicles");
}

} // namespace lustrane
