#include "effects/backlight/BacklightFilter.h"

namespace lustrane {

BacklightFilter::BacklightFilter() : m_pipeline8(this), m_pipeline16(this) {}

int BacklightFilter::outputLayerMode(int, const ParameterMap&) const {
    return 1;
}

// The effect's own parameters come with its renderer; the umbrella registers the common ones.
void BacklightFilter::defineParameters() {}

QString BacklightFilter::shortName() const {
    return QStringLiteral("Backlight");
}

} // namespace lustrane
