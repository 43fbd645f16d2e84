#include "FactoryPresetDesignKit.h"

namespace lustrane::test::designkit {
namespace {

std::vector<FactoryPresetDesign> designs() {
    return {
        {QStringLiteral("Glass"),
         "Frosted Pane",
         "Milky, nearly white glass that blurs little and lets a soft shadow through.",
         GlassFilter::kCode,
         {{GlassFilter::kGlassColor, color(235, 240, 245)},
          {GlassFilter::kOpacity, 55},
          {GlassFilter::kTinting, 10},
          {GlassFilter::kRefraction, 40},
          {GlassFilter::kSmoothness, 60.0},
          {GlassFilter::kDropShadow, 40}}},
        {QStringLiteral("Glass"),
         "Amber Bottle",
         "Deep amber glass with a thick bevel that bends the picture and catches warm reflections.",
         GlassFilter::kCode,
         {{GlassFilter::kWidth, size(70)},
          {GlassFilter::kGlassColor, color(230, 150, 40)},
          {GlassFilter::kOpacity, 25},
          {GlassFilter::kTinting, 70},
          {GlassFilter::kReflectionMap, reflection("Abstract - Penny.jpg", 20, 40)}}},
        {QStringLiteral("Glass"),
         "Sea Glass",
         "Worn green glass with rounded corners, a soft top and a glowing shadow.",
         GlassFilter::kCode,
         {{GlassFilter::kGlassColor, color(120, 200, 170)},
          {GlassFilter::kOpacity, 45},
          {GlassFilter::kRoundCorners, 60},
          {GlassFilter::kSmoothness, 80.0},
          {GlassFilter::kShadowGlow, 40},
          {GlassFilter::kReflectionMap, reflection("Nature - Beach.jpg", 30, 40)}}},
    };
}

const FactoryPresetRegistration registration(&designs);

} // namespace
} // namespace lustrane::test::designkit
