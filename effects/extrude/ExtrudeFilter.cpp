#include "effects/extrude/ExtrudeFilter.h"

namespace lustrane {

const EffectIdentity ExtrudeFilter::kIdentity = {kCode, QT_TRANSLATE_NOOP("QObject", "Extrude"), 6, false};

ExtrudeFilter::ExtrudeFilter() : EffectFilterWith(kCode) {}

int ExtrudeFilter::outputLayerMode(int, const ParameterMap&) const {
    return 4;
}

QString ExtrudeFilter::shortName() const {
    return QStringLiteral("Extrude");
}

} // namespace lustrane
