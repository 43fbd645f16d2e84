/*
 * Builds three Icicles designs, from a dense fringe to a few blunt drops, and registers the
 * function that returns them. Length, width and density are set in each, and the rest of the
 * settings shape the ice.
 */
#include "FactoryPresetDesignKit.h"

namespace lustrane::test::designkit {
namespace {

std::vector<FactoryPresetDesign> designs() {
    // Density and pointedness separate the extremes: Frozen Eaves uses 85 and 90 for a crowded,
    // sharp row, Meltwater 25 and 30 for a few blunt ones. Hoarfrost alone sets kEntireSelection,
    // which goes with its coat over the whole selection. Each design fixes a different seed, so
    // changing one is a change to the design too.
    return {
        {QStringLiteral("Icicles"),
         "Frozen Eaves",
         "A dense row of long, sharp icicles under every lower edge.",
         IciclesFilter::kCode,
         {{IciclesFilter::kMaximumLength, size(50)},
          {IciclesFilter::kWidth, size(30)},
          {IciclesFilter::kDensity, 85},
          {IciclesFilter::kPointedness, 90},
          {IciclesFilter::kRegularity, 25},
          {IciclesFilter::kSeed, 2}}},
        {QStringLiteral("Icicles"),
         "Hoarfrost",
         "A frosted coat over the whole selection with short, fine icicles below it.",
         IciclesFilter::kCode,
         {{IciclesFilter::kMaximumLength, size(12)},
          {IciclesFilter::kWidth, size(18)},
          {IciclesFilter::kDensity, 70},
          {IciclesFilter::kEntireSelection, true},
          {IciclesFilter::kOpacity, 40},
          {IciclesFilter::kIceColor, color(225, 235, 245)},
          {IciclesFilter::kSeed, 4}}},
        {QStringLiteral("Icicles"),
         "Meltwater",
         "A few thick, blunt icicles of clear ice that bend the picture behind them strongly.",
         IciclesFilter::kCode,
         {{IciclesFilter::kMaximumLength, size(30)},
          {IciclesFilter::kWidth, size(70)},
          {IciclesFilter::kDensity, 25},
          {IciclesFilter::kPointedness, 30},
          {IciclesFilter::kRefraction, 100},
          {IciclesFilter::kOpacity, 10},
          {IciclesFilter::kShadowStrength, 60},
          {IciclesFilter::kIceColor, color(180, 210, 235)},
          {IciclesFilter::kSeed, 7}}},
    };
}

const FactoryPresetRegistration registration(&designs);

} // namespace
} // namespace lustrane::test::designkit
