#include "effects/chrome/ChromeFilter.h"

namespace lustrane {

const EffectIdentity ChromeFilter::kIdentity = {kCode, QT_TRANSLATE_NOOP("QObject", "Chrome"), 2, false};

ChromeFilter::ChromeFilter() : EffectFilterWith(kCode) {}

int ChromeFilter::outputLayerMode(int, const ParameterMap&) const {
    return 1;
}

QString ChromeFilter::shortName() const {
    return QStringLiteral("Chrome");
}

} // namespace lustrane
