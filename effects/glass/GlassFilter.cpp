#include "effects/glass/GlassFilter.h"

namespace lustrane {

const EffectIdentity GlassFilter::kIdentity = {kCode, QT_TRANSLATE_NOOP("QObject", "Glass"), 8, false};

GlassFilter::GlassFilter() : EffectFilterWith(kCode) {}

int GlassFilter::outputLayerMode(int, const ParameterMap&) const {
    return 4;
}

QString GlassFilter::shortName() const {
    return QStringLiteral("Glass");
}

} // namespace lustrane
