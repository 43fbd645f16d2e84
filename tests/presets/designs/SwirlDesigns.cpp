/*
 * Supplies three swirl looks as preset data: one pale, one drawn from the picture and one dark and
 * seamless. Each entry gives its colour source as the result of layerFillToString(), then the
 * sizes and strengths of the streaks. The registration object passes designs() on by address when
 * globals are initialised.
 */
#include "FactoryPresetDesignKit.h"

namespace lustrane::test::designkit {
namespace {

std::vector<FactoryPresetDesign> designs() {
    // The colour source is a fill value that is turned into a string before it goes into the
    // parameter list. Flowing Picture differs from its neighbours in using kMode2 and the
    // kImageFeatures pattern, and it gives no seed. Deep Sea Eddies sets kSeamless, which its
    // description promises.
    return {
        {QStringLiteral("Swirl"),
         "Marbled Cream",
         "Wide cream-coloured whirls with long, fine streaks, like stirred paint.",
         SwirlFilter::kCode,
         {{SwirlFilter::kColorSource,
           layerFillToString(LayerFillValue{LayerFillValue::kMode0, VTColor::fromRgb(236, 222, 190),
                                            VTColor::fromRgb(192, 192, 192), 1})},
          {SwirlFilter::kFeatureSize, size(70)},
          {SwirlFilter::kSmearLength, size(90)},
          {SwirlFilter::kTwist, 100},
          {SwirlFilter::kStreakDetail, 90},
          {SwirlFilter::kSeed, 4}}},
        {QStringLiteral("Swirl"),
         "Flowing Picture",
         "The picture's own colours drawn out along its shapes, turned a little from the edges.",
         SwirlFilter::kCode,
         {{SwirlFilter::kColorSource,
           layerFillToString(LayerFillValue{LayerFillValue::kMode2, VTColor::fromRgb(198, 233, 118),
                                            VTColor::fromRgb(192, 192, 192), 1})},
          {SwirlFilter::kPattern, SwirlFilter::kImageFeatures},
          {SwirlFilter::kFeatureSize, size(15)},
          {SwirlFilter::kSmearLength, size(50)},
          {SwirlFilter::kTwist, 80},
          {SwirlFilter::kStreakDetail, 30}}},
        {QStringLiteral("Swirl"),
         "Deep Sea Eddies",
         "Small dark blue eddies that tile without a seam.",
         SwirlFilter::kCode,
         {{SwirlFilter::kColorSource,
           layerFillToString(LayerFillValue{LayerFillValue::kMode0, VTColor::fromRgb(28, 64, 112),
                                            VTColor::fromRgb(192, 192, 192), 1})},
          {SwirlFilter::kFeatureSize, size(20)},
          {SwirlFilter::kSmearLength, size(40)},
          {SwirlFilter::kTwist, 100},
          {SwirlFilter::kStreakDetail, 60},
          {SwirlFilter::kSeamless, true},
          {SwirlFilter::kSeed, 11}}},
    };
}

const FactoryPresetRegistration registration(&designs);

} // namespace
} // namespace lustrane::test::designkit
