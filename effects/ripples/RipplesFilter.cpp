#include "effects/ripples/RipplesFilter.h"

namespace lustrane {

const EffectIdentity RipplesFilter::kIdentity = {kCode, QT_TRANSLATE_NOOP("QObject", "Ripples"), 24, false};

RipplesFilter::RipplesFilter() : m_pipeline8(this), m_pipeline16(this) {}

int RipplesFilter::outputLayerMode(int, const ParameterMap&) const {
    return 4;
}

// The effect's own parameters come with its renderer; the umbrella registers the common ones.
void RipplesFilter::defineParameters() {}

QString RipplesFilter::shortName() const {
    return QStringLiteral("Ripples");
}

} // namespace lustrane
