#include "effects/motiontrail/MotionTrailFilter.h"

namespace lustrane {

const EffectIdentity MotionTrailFilter::kIdentity = {kCode, QT_TRANSLATE_NOOP("QObject", "Motion Trail"), 11,
                                                     false};

MotionTrailFilter::MotionTrailFilter() : EffectFilterWith(kCode) {}

int MotionTrailFilter::outputLayerMode(int, const ParameterMap&) const {
    return 4;
}

QString MotionTrailFilter::shortName() const {
    return QStringLiteral("MotionTrail");
}

} // namespace lustrane
