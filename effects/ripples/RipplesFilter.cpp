#include "effects/ripples/RipplesFilter.h"

namespace lustrane {

const EffectIdentity RipplesFilter::kIdentity = {kCode, QT_TRANSLATE_NOOP("QObject", "Ripples"), 24, false};

RipplesFilter::RipplesFilter() : EffectFilterWith(kCode) {}

int RipplesFilter::outputLayerMode(int, const ParameterMap&) const {
    return 4;
}

QString RipplesFilter::shortName() const {
    return QStringLiteral("Ripples");
}

} // namespace lustrane
