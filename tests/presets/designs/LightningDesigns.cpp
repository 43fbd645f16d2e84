/*
 * Builds three Lightning designs and registers the function that returns them. Each places its
 * bolt with one packed text value, then sets thickness, branching, glow and colour with separate
 * settings.
 */
#include "FactoryPresetDesignKit.h"

namespace lustrane::test::designkit {
namespace {

std::vector<FactoryPresetDesign> designs() {
    // kPoints holds four fields split by a bar, each a number, a space and 1179869540. Read as two
    // x and y pairs, the numbers fit the descriptions: Summer Storm runs from 15, 0 to 70, 100,
    // downwards from the top left, and Red Discharge from 0, 50 to 100, 45, almost level across
    // the picture. Keep the separators and the second number in each field when moving a bolt. Red
    // Discharge is the only one to switch kTaper off and to set an inner colour.
    return {
        {QStringLiteral("Lightning"),
         "Summer Storm",
         "A long, forked white bolt striking down from the top left, with a pale blue glow.",
         LightningFilter::kCode,
         {{LightningFilter::kPoints,
           QStringLiteral("15 1179869540|0 1179869540|70 1179869540|100 1179869540")},
          {LightningFilter::kThickness, 12},
          {LightningFilter::kBranching, 100},
          {LightningFilter::kBranchSpread, 45},
          {LightningFilter::kGlowWidth, 35},
          {LightningFilter::kOuterColor, color(150, 190, 255)},
          {LightningFilter::kSeed, 4}}},
        {QStringLiteral("Lightning"),
         "Violet Spark",
         "A short, thick violet arc with a large flash and few branches.",
         LightningFilter::kCode,
         {{LightningFilter::kPoints,
           QStringLiteral("30 1179869540|40 1179869540|70 1179869540|60 1179869540")},
          {LightningFilter::kThickness, 40},
          {LightningFilter::kJaggedness, 70},
          {LightningFilter::kBranching, 30},
          {LightningFilter::kFlashSize, 90},
          {LightningFilter::kGlowWidth, 50},
          {LightningFilter::kOuterColor, color(190, 90, 255)},
          {LightningFilter::kSeed, 7}}},
        {QStringLiteral("Lightning"),
         "Red Discharge",
         "A wild, untapered red streak across the picture, with a hot glow.",
         LightningFilter::kCode,
         {{LightningFilter::kPoints,
           QStringLiteral("0 1179869540|50 1179869540|100 1179869540|45 1179869540")},
          {LightningFilter::kTaper, false},
          {LightningFilter::kThickness, 8},
          {LightningFilter::kJaggedness, 100},
          {LightningFilter::kBranching, 60},
          {LightningFilter::kGlowOpacity, 90},
          {LightningFilter::kInnerColor, color(255, 235, 220)},
          {LightningFilter::kOuterColor, color(255, 40, 20)},
          {LightningFilter::kSeed, 12}}},
    };
}

const FactoryPresetRegistration registration(&designs);

} // namespace
} // namespace lustrane::test::designkit
