/*
 * Supplies three woven looks as preset data, one for each of the basket, twill and satin patterns.
 * Each entry describes ribbons and gaps as two separate fills, then adds shadow, thread and smear
 * values. designs() returns the finished list by value, and registration gives the kit its address
 * while the globals are being initialised.
 */
#include "FactoryPresetDesignKit.h"

namespace lustrane::test::designkit {
namespace {

std::vector<FactoryPresetDesign> designs() {
    // Both kRibbonColor and kGapFill hold fills converted by layerFillToString(), each carrying
    // two colours. The ribbon fills have their own second colour, such as 38, 60, 130 for the blue
    // in Frayed Satin Ribbons, while the gap fills repeat 192, 192, 192. Woven Picture uses kMode2
    // for its ribbons and kMode0 for its gap, and it turns on kSmearOriginal. Its description is
    // two adjacent literals that the compiler joins, so the space after "the" must stay. Ribbon
    // width goes through size(), but gap width is a bare number.
    return {
        {QStringLiteral("Weave"),
         "Wicker Basket",
         "Broad tan and honey strips woven in pairs over dark gaps, with deep shadows.",
         WeaveFilter::kCode,
         {{WeaveFilter::kPattern, WeaveFilter::kBasket},
          {WeaveFilter::kRibbonWidth, size(70)},
          {WeaveFilter::kRibbonColor,
           layerFillToString(LayerFillValue{LayerFillValue::kMode0, VTColor::fromRgb(214, 170, 104),
                                            VTColor::fromRgb(190, 142, 80), 1})},
          {WeaveFilter::kGapWidth, 12},
          {WeaveFilter::kGapFill,
           layerFillToString(LayerFillValue{LayerFillValue::kMode0, VTColor::fromRgb(46, 30, 18),
                                            VTColor::fromRgb(192, 192, 192), 1})},
          {WeaveFilter::kShadowStrength, 75},
          {WeaveFilter::kThreadDetail, 45},
          {WeaveFilter::kSmearLength, size(30)},
          {WeaveFilter::kRoughness, 20},
          {WeaveFilter::kSeed, 3}}},
        {QStringLiteral("Weave"),
         "Woven Picture",
         "The picture itself cut into narrow ribbons and woven in a twill, its colours drawn along the "
         "threads.",
         WeaveFilter::kCode,
         {{WeaveFilter::kPattern, WeaveFilter::kTwill},
          {WeaveFilter::kRibbonWidth, size(30)},
          {WeaveFilter::kRibbonColor,
           layerFillToString(LayerFillValue{LayerFillValue::kMode2, VTColor::fromRgb(249, 253, 137),
                                            VTColor::fromRgb(133, 221, 152), 1})},
          {WeaveFilter::kGapWidth, 10},
          {WeaveFilter::kGapFill,
           layerFillToString(LayerFillValue{LayerFillValue::kMode0, VTColor::fromRgb(20, 20, 20),
                                            VTColor::fromRgb(192, 192, 192), 1})},
          {WeaveFilter::kShadowStrength, 50},
          {WeaveFilter::kThreadDetail, 30},
          {WeaveFilter::kSmearLength, size(25)},
          {WeaveFilter::kSmearOriginal, true},
          {WeaveFilter::kSeed, 5}}},
        {QStringLiteral("Weave"),
         "Frayed Satin Ribbons",
         "Silver and deep blue satin ribbons on the diagonal, frayed and wavering, tiling without a seam.",
         WeaveFilter::kCode,
         {{WeaveFilter::kPattern, WeaveFilter::kSatin},
          {WeaveFilter::kOrientation, 45},
          {WeaveFilter::kRibbonWidth, size(25)},
          {WeaveFilter::kRibbonColor,
           layerFillToString(LayerFillValue{LayerFillValue::kMode0, VTColor::fromRgb(206, 210, 222),
                                            VTColor::fromRgb(38, 60, 130), 1})},
          {WeaveFilter::kGapWidth, 30},
          {WeaveFilter::kGapFill,
           layerFillToString(LayerFillValue{LayerFillValue::kMode0, VTColor::fromRgb(12, 16, 36),
                                            VTColor::fromRgb(192, 192, 192), 1})},
          {WeaveFilter::kShadowStrength, 45},
          {WeaveFilter::kSeamless, true},
          {WeaveFilter::kThreadDetail, 20},
          {WeaveFilter::kSmearLength, size(40)},
          {WeaveFilter::kDistortion, 35},
          {WeaveFilter::kRoughness, 45},
          {WeaveFilter::kSeed, 8}}},
    };
}

const FactoryPresetRegistration registration(&designs);

} // namespace
} // namespace lustrane::test::designkit
