#include "effects/motiontrail/MotionTrailFilter.h"

namespace lustrane {

const EffectIdentity MotionTrailFilter::kIdentity = {kCode, QT_TRANSLATE_NOOP("QObject", "Motion Trail"), 11,
                                                     false};

MotionTrailFilter::MotionTrailFilter() : m_pipeline8(this), m_pipeline16(this) {}

int MotionTrailFilter::outputLayerMode(int, const ParameterMap&) const {
    return 4;
}

// The effect's own parameters come with its renderer; the umbrella registers the common ones.
void MotionTrailFilter::defineParameters() {}

QString MotionTrailFilter::shortName() const {
    return QStringLiteral("MotionTrail");
}

} // namespace lustrane
