/*
 * Builds six Reptile Skin designs, three lizard and three snake, and registers the function that
 * returns them. The skin colour is not a plain colour setting: each entry fills a LayerFillValue
 * and turns it into text with layerFillToString(). Three entries do that in a lambda called on the
 * spot, the other three in one braced expression.
 */
#include "FactoryPresetDesignKit.h"

namespace lustrane::test::designkit {
namespace {

std::vector<FactoryPresetDesign> reptileSkinDesigns() {
    // The sign of kEdges matters: the dark or deep seams use positive values, 6.0 for Green Lizard
    // and 12.0 for Crocodile Hide, while Desert Snake with its pale edges uses -4.0. These are
    // doubles, so keep the decimal point. In the braced fills the order is mode, first colour,
    // second colour and a final 1, and swapping the two colours would still compile.
    return {
        {QStringLiteral("Reptile Skin"),
         "Green Lizard",
         "Rounded, separate bumps of a bright green lizard hide with dark seams.",
         ReptileSkinFilter::kCode,
         {{ReptileSkinFilter::kType, ReptileSkinFilter::kLizard},
          {ReptileSkinFilter::kSkinColor,
           [] {
               // The lambda exists so that single fields can be set by name inside the initializer
               // list; it runs each time the list is built. Fields not assigned keep what default
               // construction gives them.
               LayerFillValue fill;
               // kMode0 is the mode used by the five entries that bring their own colour.
               fill.fillMode = LayerFillValue::kMode0;
               fill.firstColor = VTColor::fromRgb(104, 158, 58);
               return layerFillToString(fill);
           }()},
          {ReptileSkinFilter::kFeatureSize, size(45)},
          {ReptileSkinFilter::kShrinkBumps, 15},
          {ReptileSkinFilter::kFlattenBumps, 60},
          {ReptileSkinFilter::kEdges, 6.0},
          {ReptileSkinFilter::kEdgeBumps, 40},
          {ReptileSkinFilter::kSeed, 3}}},
        {QStringLiteral("Reptile Skin"),
         "Picture Python",
         "Overlapping snake scales that take their colours from the picture beneath.",
         ReptileSkinFilter::kCode,
         {{ReptileSkinFilter::kType, ReptileSkinFilter::kSnake},
          {ReptileSkinFilter::kSkinColor,
           [] {
               LayerFillValue fill;
               // No colour is set with kMode2, in keeping with scales that take their colours from
               // the picture beneath. Going back to kMode0 here would need a firstColor as well.
               fill.fillMode = LayerFillValue::kMode2;
               return layerFillToString(fill);
           }()},
          {ReptileSkinFilter::kFeatureSize, size(35)},
          {ReptileSkinFilter::kEdges, 5.0},
          {ReptileSkinFilter::kDistortion, 50},
          {ReptileSkinFilter::kSeed, 5}}},
        {QStringLiteral("Reptile Skin"),
         "Desert Snake",
         "Large sandy scales, pointed and slanted, with pale edges.",
         ReptileSkinFilter::kCode,
         {{ReptileSkinFilter::kType, ReptileSkinFilter::kSnake},
          {ReptileSkinFilter::kSkinColor,
           [] {
               LayerFillValue fill;
               fill.fillMode = LayerFillValue::kMode0;
               // Only the first colour is chosen here; the braced fills further down have to spell
               // out a second one too.
               fill.firstColor = VTColor::fromRgb(186, 150, 96);
               return layerFillToString(fill);
           }()},
          {ReptileSkinFilter::kFeatureSize, size(70)},
          {ReptileSkinFilter::kMakePointed, 60},
          {ReptileSkinFilter::kOrientation, 20},
          {ReptileSkinFilter::kEdges, -4.0},
          {ReptileSkinFilter::kSeed, 8}}},
        {QStringLiteral("Reptile Skin"),
         "Crocodile Hide",
         "Big, flat, dark olive scales with deep seams.",
         ReptileSkinFilter::kCode,
         {{ReptileSkinFilter::kType, ReptileSkinFilter::kLizard},
          {ReptileSkinFilter::kSkinColor,
           layerFillToString(LayerFillValue{LayerFillValue::kMode0, VTColor::fromRgb(78, 86, 46),
                                            VTColor::fromRgb(40, 44, 22), 1})},
          {ReptileSkinFilter::kFeatureSize, size(130)},
          {ReptileSkinFilter::kSurfaceHeight, 30},
          {ReptileSkinFilter::kEdges, 12.0},
          {ReptileSkinFilter::kSeed, 5}}},
        {QStringLiteral("Reptile Skin"),
         "Blue Iguana",
         "Small pointed scales of a bright turquoise lizard.",
         ReptileSkinFilter::kCode,
         {{ReptileSkinFilter::kType, ReptileSkinFilter::kLizard},
          {ReptileSkinFilter::kSkinColor,
           layerFillToString(LayerFillValue{LayerFillValue::kMode0, VTColor::fromRgb(60, 150, 170),
                                            VTColor::fromRgb(20, 70, 90), 1})},
          {ReptileSkinFilter::kFeatureSize, size(45)},
          {ReptileSkinFilter::kMakePointed, 70},
          {ReptileSkinFilter::kSurfaceHeight, 20},
          {ReptileSkinFilter::kSeed, 9}}},
        {QStringLiteral("Reptile Skin"),
         "Snakeskin Tile",
         "Fine, long snake scales in sand and brown that repeat without a seam.",
         ReptileSkinFilter::kCode,
         {{ReptileSkinFilter::kType, ReptileSkinFilter::kSnake},
          {ReptileSkinFilter::kSkinColor,
           layerFillToString(LayerFillValue{LayerFillValue::kMode0, VTColor::fromRgb(196, 168, 116),
                                            VTColor::fromRgb(110, 80, 44), 1})},
          {ReptileSkinFilter::kFeatureSize, size(50)},
          {ReptileSkinFilter::kAspect, 1.6},
          {ReptileSkinFilter::kSeamless, true},
          {ReptileSkinFilter::kSeed, 2}}},
    };
}

// Namespace-scope objects in different source files are initialized in no fixed order relative to
// each other, so nothing should count on these designs being registered before or after those of
// another filter.
const FactoryPresetRegistration reptileSkinRegistration(&reptileSkinDesigns);

} // namespace
} // namespace lustrane::test::designkit
