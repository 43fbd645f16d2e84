#include "FactoryPresetDesignKit.h"

namespace lustrane::test::designkit {
namespace {

std::vector<FactoryPresetDesign> designs() {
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
    };
}

const FactoryPresetRegistration registration(&designs);

} // namespace
} // namespace lustrane::test::designkit
