/*
 * Builds six Glow designs, four that shine on both sides of the edge and two that shine only
 * inwards, and registers the function that returns them. Each one sets a type, a radius, a corner
 * softness and a colour gradient, and those four settings give it its basic look. Opacity or
 * distortion is then added where the description calls for it.
 */
#include "FactoryPresetDesignKit.h"

namespace lustrane::test::designkit {
namespace {

std::vector<FactoryPresetDesign> designs() {
    // A gradient stop is a position followed by red, green and blue. In Neon Halo, position 0 is
    // white, 0.25 is pale blue and 0.7 is electric blue, which matches light that is white where
    // it meets the edge, so position 0 belongs to the edge. The last stop need not be at 1: Neon
    // Halo ends at 0.7 and Inner Fire at 0.8. Only Inner Fire and Toxic Aura set kDistortionAmount
    // and kLumpSize, and only those two fix a seed.
    return {
        {QStringLiteral("Glow"),
         "Neon Halo",
         "A bright band of electric blue light on both sides of the edge, white where it meets it.",
         GlowFilter::kCode,
         {{GlowFilter::kGlowType, GlowFilter::kBothWays},
          {GlowFilter::kRadius, size(7)},
          {GlowFilter::kSoftenCorners, 30},
          {GlowFilter::kOpacity, 100},
          {GlowFilter::kGradient,
           gradient({{0, 255, 255, 255}, {0.25, 120, 230, 255}, {0.7, 20, 90, 255}}, 0)}}},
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
           gradient({{0, 235, 240, 255}, {0.5, 150, 170, 220}, {1, 70, 80, 140}}, 0)}}},
        {QStringLiteral("Glow"),
         "Warm Inner Light",
         "A soft, warm light spreading inward from the edge, as if lit from within.",
         GlowFilter::kCode,
         {{GlowFilter::kGlowType, GlowFilter::kInsideGlow},
          {GlowFilter::kRadius, size(10)},
          {GlowFilter::kSoftenCorners, 70},
          {GlowFilter::kOpacity, 70},
          {GlowFilter::kGradient, gradient({{0, 255, 240, 200}, {0.5, 255, 190, 110}, {1, 240, 150, 60}}, 0)}}},
        {QStringLiteral("Glow"),
         "Toxic Aura",
         "A lumpy, acid green glow on both sides of the edge.",
         GlowFilter::kCode,
         {{GlowFilter::kGlowType, GlowFilter::kBothWays},
          {GlowFilter::kRadius, size(10)},
          {GlowFilter::kSoftenCorners, 50},
          {GlowFilter::kDistortionAmount, 50},
          {GlowFilter::kLumpSize, 60},
          {GlowFilter::kGradient, gradient({{0, 230, 255, 160}, {0.4, 120, 240, 40}, {1, 30, 120, 0}}, 0)},
          {GlowFilter::kSeed, 5}}},
        {QStringLiteral("Glow"),
         "Red Warning",
         "A strong red glow on both sides of the edge, brightest where it meets it.",
         GlowFilter::kCode,
         {{GlowFilter::kGlowType, GlowFilter::kBothWays},
          {GlowFilter::kRadius, size(14)},
          {GlowFilter::kSoftenCorners, 40},
          {GlowFilter::kOpacity, 100},
          {GlowFilter::kGradient, gradient({{0, 255, 200, 180}, {0.3, 255, 40, 20}, {1, 140, 0, 0}}, 0)}}},
    };
}

// The unnamed namespace keeps this object and designs() local to the file, so other files can use
// the same two names without a clash at link time.
const FactoryPresetRegistration registration(&designs);

} // namespace
} // namespace lustrane::test::designkit
