/*
 * Supplies six outline looks for one filter, told apart mainly by the radius given to
 * kGhostRadius. squintDesigns() returns the list by value and squintRegistration announces the
 * function when the program's globals are set up.
 */
#include "FactoryPresetDesignKit.h"

namespace lustrane::test::designkit {
namespace {

std::vector<FactoryPresetDesign> squintDesigns() {
    // Radii run from size(0.7) for Hairline Etching to size(60) for Misty Silhouettes, so the
    // fraction matters at the small end. The first two entries also set kStreakBrightness, to 60
    // and 40; in the other four the radius is the single value given.
    return {
        {QStringLiteral("Squint"),
         "Soft Outlines",
         "Broad, glowing outlines of the main shapes, as seen through half-closed eyes.",
         SquintFilter::kCode,
         {{SquintFilter::kGhostRadius, size(20)}, {SquintFilter::kStreakBrightness, 60}}},
        {QStringLiteral("Squint"),
         "Fine Edges",
         "Crisp thin lines along every edge of the picture.",
         SquintFilter::kCode,
         {{SquintFilter::kGhostRadius, size(2)}, {SquintFilter::kStreakBrightness, 40}}},
        {QStringLiteral("Squint"),
         "Hairline Etching",
         "Every tiny detail traced in thin, sharp light lines on black.",
         SquintFilter::kCode,
         {{SquintFilter::kGhostRadius, size(0.7)}}},
        {QStringLiteral("Squint"),
         "Chalk Outlines",
         "Clean, even outlines of the shapes, like chalk on a blackboard.",
         SquintFilter::kCode,
         {{SquintFilter::kGhostRadius, size(5)}}},
        {QStringLiteral("Squint"),
         "Thick Glowing Outlines",
         "Wide, softly glowing bands along the main shapes only.",
         SquintFilter::kCode,
         {{SquintFilter::kGhostRadius, size(35)}}},
        {QStringLiteral("Squint"),
         "Misty Silhouettes",
         "Only the biggest shapes, as broad, blurred glowing bands in the dark.",
         SquintFilter::kCode,
         {{SquintFilter::kGhostRadius, size(60)}}},
    };
}

const FactoryPresetRegistration squintRegistration(&squintDesigns);

} // namespace
} // namespace lustrane::test::designkit
