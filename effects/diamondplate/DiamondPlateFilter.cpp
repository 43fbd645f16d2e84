#include "effects/diamondplate/DiamondPlateFilter.h"

namespace lustrane {

const EffectIdentity DiamondPlateFilter::kIdentity = {kCode, QT_TRANSLATE_NOOP("QObject", "Diamond Plate"),
                                                      20, false};

DiamondPlateFilter::DiamondPlateFilter() : m_pipeline8(this), m_pipeline16(this) {}

int DiamondPlateFilter::outputLayerMode(int, const ParameterMap&) const {
    return 1;
}

// The effect's own parameters come with its renderer; the umbrella registers the common ones.
void DiamondPlateFilter::defineParameters() {}

QString DiamondPlateFilter::shortName() const {
    return QStringLiteral("DiamondPlate");
}

} // namespace lustrane
