/*
 * Describes four skies for the clouds filter, three with a visible sky and one that is a bare
 * repeating pattern. Each is a list of settings beside the text that says what the picture should
 * show, and the function that lists them is registered at the end of the file.
 */
#include "FactoryPresetDesignKit.h"

namespace lustrane::test::designkit {
namespace {

std::vector<FactoryPresetDesign> designs() {
    // Coverage carries much of the mood: 18 leaves thin wisps, 35 scattered clouds, 62 a heavy
    // ceiling and 70 an overcast. Seamless Overcast turns kDrawSky off and so gives no zenith,
    // horizon, haze or cloud height, which the other three all set. Puff sizes are plain numbers
    // here and do not pass through size(). Fixed seeds keep the choice of cloud shapes part of
    // each design.
    return {
        {clouds,
         "Summer Afternoon",
         "Scattered fair-weather clouds drifting under a deep blue sky.",
         C::kCode,
         {{C::kPuffSize, 160},
          {C::kCoverage, 35},
          {C::kEdgeSharpness, 70},
          {C::kCloudMode, C::kFluffy},
          {C::kBaseColor, color(200, 204, 212)},
          {C::kViewElevation, 10},
          {C::kCloudHeight, 50},
          {C::kZenithColor, color(24, 88, 196)},
          {C::kHorizonColor, color(150, 190, 226)},
          {C::kHaze, 45},
          {C::kSeed, 5}}},
        {clouds,
         "Storm Front",
         "A low, heavy ceiling of dark, churning cloud over a leaden horizon.",
         C::kCode,
         {{C::kPuffSize, 200},
          {C::kCoverage, 62},
          {C::kEdgeSharpness, 60},
          {C::kCloudMode, C::kPuffy},
          {C::kBaseColor, color(48, 52, 60)},
          {C::kEdgeColor, color(178, 182, 190)},
          {C::kViewElevation, 4},
          {C::kCloudHeight, 40},
          {C::kZenithColor, color(84, 96, 116)},
          {C::kHorizonColor, color(150, 154, 158)},
          {C::kHaze, 50},
          {C::kSkyGradient, 60},
          {C::kSeed, 11}}},
        {clouds,
         "Sunset Wisps",
         "Thin streaks of pink cloud high above a warm evening horizon.",
         C::kCode,
         {{C::kPuffSize, 220},
          {C::kCoverage, 18},
          {C::kEdgeSharpness, 65},
          {C::kBaseColor, color(226, 120, 150)},
          {C::kEdgeColor, color(255, 196, 176)},
          {C::kFieldOfView, 60},
          {C::kCloudHeight, 90},
          {C::kZenithColor, color(36, 44, 110)},
          {C::kHorizonColor, color(246, 150, 80)},
          {C::kHaze, 35},
          {C::kSkyGradient, 45},
          {C::kSeed, 3}}},
        {clouds,
         "Seamless Overcast",
         "A soft grey cloud pattern that tiles seamlessly, with no sky behind it.",
         C::kCode,
         {{C::kPuffSize, 120},
          {C::kCoverage, 70},
          {C::kEdgeSharpness, 25},
          {C::kSeamless, true},
          {C::kDrawSky, false},
          {C::kBaseColor, color(150, 156, 164)},
          {C::kEdgeColor, color(226, 228, 232)},
          {C::kSeed, 9}}},
    };
}

// The pointer stays valid for the whole run, because a function has no lifetime to end.
const FactoryPresetRegistration registration(&designs);

} // namespace
} // namespace lustrane::test::designkit
