/*
 * Builds six Motion Trail designs and registers the function that returns them. The path of each
 * trail is packed into one text value, while taper, side compression, opacity and masking are
 * separate numbers that decide how solid or ghostly it looks.
 */
#include "FactoryPresetDesignKit.h"

namespace lustrane::test::designkit {
namespace {

std::vector<FactoryPresetDesign> motionTrailDesigns() {
    // kInPreview has four fields split by bars. The first agrees with the descriptions as the
    // heading of the trail, counted counter-clockwise from the right: 180 trails left behind a
    // shape rushing right, 270 straight down below a rocket, 40 up and to the right behind a shape
    // falling to the left. The second goes with length, 12 for the short blur and 55 for the
    // comet. The third is 0.5 throughout. The last is 0 for the four straight trails, -0.35 for
    // Swooping Arc and 0.6 for Spiral Dive, so its sign and size go with the bend.
    return {
        {QStringLiteral("Motion Trail"),
         "Speed Streak",
         "A long, straight, solid streak behind a shape rushing to the right.",
         MotionTrailFilter::kCode,
         {{MotionTrailFilter::kInPreview, QStringLiteral("180|35 1179869540|0.5|0")},
          {MotionTrailFilter::kTaper, 25},
          {MotionTrailFilter::kCompressSides, 20},
          {MotionTrailFilter::kOpacity, 90},
          {MotionTrailFilter::kMaskSelection, 100}}},
        {QStringLiteral("Motion Trail"),
         "Comet Tail",
         "A tail that narrows to a point behind a shape falling down to the left.",
         MotionTrailFilter::kCode,
         {{MotionTrailFilter::kInPreview, QStringLiteral("40|55 1179869540|0.5|0")},
          {MotionTrailFilter::kTaper, 80},
          {MotionTrailFilter::kCompressSides, 40},
          {MotionTrailFilter::kOpacity, 90},
          {MotionTrailFilter::kMaskSelection, 100}}},
        {QStringLiteral("Motion Trail"),
         "Swooping Arc",
         "A faint trail curving up and away, as if the shape had swung in from the side.",
         MotionTrailFilter::kCode,
         {{MotionTrailFilter::kInPreview, QStringLiteral("0|30 1179869540|0.5|-0.35")},
          {MotionTrailFilter::kTaper, 70},
          {MotionTrailFilter::kCompressSides, 40},
          {MotionTrailFilter::kOpacity, 60},
          {MotionTrailFilter::kMaskSelection, 80}}},
        {QStringLiteral("Motion Trail"),
         "Rocket Launch",
         "A bold, solid trail pouring straight down below a shape shooting upwards.",
         MotionTrailFilter::kCode,
         {{MotionTrailFilter::kInPreview, QStringLiteral("270|45 1179869540|0.5|0")},
          {MotionTrailFilter::kTaper, 40},
          {MotionTrailFilter::kCompressSides, 15},
          {MotionTrailFilter::kOpacity, 85},
          {MotionTrailFilter::kMaskSelection, 100}}},
        {QStringLiteral("Motion Trail"),
         "Ghostly Blur",
         "A short, faint, wide blur to the left, as of a shape that just moved.",
         MotionTrailFilter::kCode,
         {{MotionTrailFilter::kInPreview, QStringLiteral("180|12 1179869540|0.5|0")},
          {MotionTrailFilter::kTaper, 10},
          {MotionTrailFilter::kCompressSides, 0},
          {MotionTrailFilter::kOpacity, 60},
          {MotionTrailFilter::kMaskSelection, 60}}},
        {QStringLiteral("Motion Trail"),
         "Spiral Dive",
         "A strong trail that curls round behind the shape as it dives in.",
         MotionTrailFilter::kCode,
         {{MotionTrailFilter::kInPreview, QStringLiteral("120|40 1179869540|0.5|0.6")},
          {MotionTrailFilter::kTaper, 80},
          {MotionTrailFilter::kCompressSides, 50},
          {MotionTrailFilter::kOpacity, 75},
          {MotionTrailFilter::kMaskSelection, 100}}},
    };
}

const FactoryPresetRegistration motionTrailRegistration(&motionTrailDesigns);

} // namespace
} // namespace lustrane::test::designkit
