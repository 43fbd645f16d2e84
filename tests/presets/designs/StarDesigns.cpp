/*
 * Supplies four star looks as preset data, from a plain medal to a gear. designs() holds the
 * values and registration passes its address to the kit during start-up, so adding a look means
 * adding an entry to the list and nothing else here.
 */
#include "FactoryPresetDesignKit.h"

namespace lustrane::test::designkit {
namespace {

std::vector<FactoryPresetDesign> designs() {
    // Gold Medal sets neither kType nor kSides, so its five points are not stated in its values.
    // The three entries with a kColor also set kSingleColor to true; Sunburst Seal sets neither
    // and turns on kRadiate. Comic Burst is the one with a seed, beside its kIrregular type.
    return {
        {QStringLiteral("Star"),
         "Gold Medal",
         "A solid gold five-pointed star with broad arms.",
         StarFilter::kCode,
         {{StarFilter::kSingleColor, true},
          {StarFilter::kColor, color(232, 186, 50)},
          {StarFilter::kIndentation, 55}}},
        {QStringLiteral("Star"),
         "Sunburst Seal",
         "A many-rayed seal with bulging rays, its colours radiating from the centre.",
         StarFilter::kCode,
         {{StarFilter::kType, StarFilter::kCurvy},
          {StarFilter::kSides, 24},
          {StarFilter::kIndentation, 18},
          {StarFilter::kBulge, 30},
          {StarFilter::kRadiate, true}}},
        {QStringLiteral("Star"),
         "Comic Burst",
         "An irregular yellow burst of long and short spikes, like a comic-book bang.",
         StarFilter::kCode,
         {{StarFilter::kType, StarFilter::kIrregular},
          {StarFilter::kSides, 16},
          {StarFilter::kIndentation, 50},
          {StarFilter::kIrregularity, 60},
          {StarFilter::kAlternation, 30},
          {StarFilter::kSingleColor, true},
          {StarFilter::kColor, color(255, 214, 40)},
          {StarFilter::kSeed, 3}}},
        {QStringLiteral("Star"),
         "Cog Wheel",
         "A steel-blue gear with flat teeth and open gaps between them.",
         StarFilter::kCode,
         {{StarFilter::kType, StarFilter::kCurvy},
          {StarFilter::kSides, 12},
          {StarFilter::kIndentation, 22},
          {StarFilter::kFlattenTips, 60},
          {StarFilter::kGap, 40},
          {StarFilter::kSingleColor, true},
          {StarFilter::kColor, color(96, 118, 142)}}},
    };
}

const FactoryPresetRegistration registration(&designs);

} // namespace
} // namespace lustrane::test::designkit
