/*
 * Describes the Motion Trail effect to its host: identity, parameter table, output area and the
 * reading of stored settings. Older settings take two steps: readSettingElement makes room for
 * their separate keys, then fixUpParameters folds the values into the single kInPreview text.
 * outputRectForInput builds its path from that same text, so it depends on the conversion having
 * been done.
 */
#include "effects/motiontrail/MotionTrailFilter.h"

#include "effects/frame/CompoundValueText.h"
#include "effects/motiontrail/MotionTrailPath.h"
#include "filter/ParameterMap.h"
#include "filter/values/ScaledValue.h"
#include "renderkit/values/DistanceDirectionValue.h"
#include "renderkit/values/LegacyParameterReaders.h"

namespace lustrane {

const EffectIdentity MotionTrailFilter::kIdentity = {
    kCode, QT_TRANSLATE_NOOP("QObject", "Motion Trail"), 11, true, "MotionTrail", EffectGroup::Shape};

// Taper below 0 grows the copies along the trail, which the sampling allows
// for; far outside its slider a copy would flip or the copies never end.
// clang-format off
const ParameterSpec MotionTrailFilter::kParameters[] = {
    // key            kind           default             name, tooltip                       range         slider
    {kInPreview,      Kind::Text,    &defaultTrailText,  "Motion Trail In Preview"},
    {kTaper,          Kind::Integer, 61,                 "Taper", QT_TRANSLATE_NOOP("MotionTrailUI", "Amount the trail shrinks at the far end"),                   {-100, 100},  {0, 100}},
    {kCompressSides,  Kind::Integer, 50,                 "Compress Sides", QT_TRANSLATE_NOOP("MotionTrailUI", "Amount the sides of the trail curve inward"),          {0, 100},     {0, 100}},
    {kOpacity,        Kind::Integer, 35,                 "Opacity", QT_TRANSLATE_NOOP("MotionTrailUI", "Controls how solid the trail appears"),                 {0, 100},     {1, 100}},
    {kMaskSelection,  Kind::Integer, 50,                 "Mask Selection", QT_TRANSLATE_NOOP("MotionTrailUI", "Prevents the effect from appearing inside the selection"),          {0, 100},     {0, 100}},
};
// clang-format on

MotionTrailFilter::MotionTrailFilter() : EffectFilterWith(kCode, kParameters) {}

// The table holds this function as the default of kInPreview. Its values lie inside the limits
// that buildMotionTrailPath clamps to, so the default trail passes through there unchanged.
QString MotionTrailFilter::defaultTrailText() {
    MotionTrailValue value;
    value.direction = 60.0;
    value.distance = ScaledValue(ScaledValue::kAdaptive, 20.0);
    value.third = 0.5;
    value.fourth = 0.0;
    return motionTrailToString(value);
}

int MotionTrailFilter::outputLayerMode(int, const ParameterMap&) const {
    return 4;
}

QString MotionTrailFilter::shortName() const {
    return QStringLiteral("MotionTrail");
}

Rect MotionTrailFilter::outputRectForInput(const Rect& input, const Rect& bounds, double scale,
                                           const ParameterMap& parameters) const {
    // The size basis is bounds and the shape is input; swapping them would measure adaptive
    // lengths on the wrong rectangle. The path is a local copy because trailCopySteps changes
    // which copy is current.
    MotionTrailPath path = buildMotionTrailPath(parameters, bounds, input, scale);
    // Starting from input keeps the shape's own area in the result wherever the copies lie.
    Rect out = input;
    // Three pixels more than the render's copies reach.
    for (const TrailCopyStep& step : trailCopySteps(path, 3))
        out = Rect::united(out, step.rect);
    // The 70 pixels are added once, after the union, so they do not shrink with the copies as the
    // margin inside trailCopySteps does.
    return out.inflated(70);
}

bool MotionTrailFilter::readSettingElement(const QString& setting, const QString& shortName,
                                           ParameterMap& parameters, QString& log) const {
    // The base reader takes only keys already in the map, typed as found there.
    parameters.insert(kLegacyDirection, 0.0);
    // Length goes in as text, unlike the other three, and that type decides how the base reader
    // takes it.
    parameters.insert(kLegacyLength, QString());
    parameters.insert(kLegacyBendPosition, 0.0);
    parameters.insert(kLegacyBendOffset, 0.0);
    return EffectFilter::readSettingElement(setting, shortName, parameters, log);
}

void MotionTrailFilter::fixUpParameters(ParameterMap& parameters, const QString&) const {
    MotionTrailValue value;
    readMotionTrailValue(parameters, value);
    // Replaces kInPreview on each call with whatever readMotionTrailValue left in value.
    parameters.insert(kInPreview, motionTrailToString(value));
}

} // namespace lustrane
