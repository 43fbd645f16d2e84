#include "FactoryPresetDesignKit.h"

namespace lustrane::test::designkit {
namespace {

std::vector<FactoryPresetDesign> designs() {
    return {
        {QStringLiteral("Glow"),
         "Neon Halo",
         "A bright band of electric blue light around the shape, white where it meets the edge.",
         GlowFilter::kCode,
         {{GlowFilter::kRadius, size(7)},
          {GlowFilter::kSoftenCorners, 30},
          {GlowFilter::kOpacity, 100},
          {GlowFilter::kGradient,
           gradient({{0, 255, 255, 255}, {0.25, 120, 230, 255}, {0.7, 20, 90, 255}}, 1)}}},
        {QStringLiteral("Glow"),
         "Inner Fire",
         "Flickering orange flames licking inward from the edge of the shape.",
         GlowFilter::kCode,
         {{GlowFilter::kGlowType, GlowFilter::kInsideGlow},
          {GlowFilter::kRadius, size(8)},
          {GlowFilter::kSoftenCorners, 20},
          {GlowFilter::kDistortionAmount, 60},
          {GlowFilter::kLumpSize, 40},
          {GlowFilter::kGradient, gradient({{0, 255, 250, 200}, {0.3, 255, 170, 30}, {0.8, 200, 40, 0}}, 1)},
          {GlowFilter::kSeed, 3}}},
        {QStringLiteral("Glow"),
         "Moonlit Rim",
         "A wide, faint silver-blue haze on both sides of the edge.",
         GlowFilter::kCode,
         {{GlowFilter::kGlowType, GlowFilter::kBothWays},
          {GlowFilter::kRadius, size(12)},
          {GlowFilter::kSoftenCorners, 80},
          {GlowFilter::kOpacity, 50},
          {GlowFilter::kGradient,
           gradient({{0, 235, 240, 255}, {0.5, 150, 170, 220}, {1, 70, 80, 140}}, 1)}}},
    };
}

const FactoryPresetRegistration registration(&designs);

} // namespace
} // namespace lustrane::test::designkit
