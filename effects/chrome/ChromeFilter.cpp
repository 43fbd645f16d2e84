#include "effects/chrome/ChromeFilter.h"

namespace lustrane {

const EffectIdentity ChromeFilter::kIdentity = {kCode, QT_TRANSLATE_NOOP("QObject", "Chrome"), 2, false};

ChromeFilter::ChromeFilter() : m_pipeline8(this), m_pipeline16(this) {}

int ChromeFilter::outputLayerMode(int, const ParameterMap&) const {
    return 1;
}

// The effect's own parameters come with its renderer; the umbrella registers the common ones.
void ChromeFilter::defineParameters() {}

QString ChromeFilter::shortName() const {
    return QStringLiteral("Chrome");
}

} // namespace lustrane
