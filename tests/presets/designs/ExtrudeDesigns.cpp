#include "FactoryPresetDesignKit.h"

namespace lustrane::test::designkit {
namespace {

std::vector<FactoryPresetDesign> designs() {
    return {
        {QStringLiteral("Extrude"),
         "Deep Block",
         "A thick block in the picture's own colours, seen straight on, with soft shaded sides.",
         ExtrudeFilter::kCode,
         {{ExtrudeFilter::kInPreview, extrusion(30, 5)},
          {ExtrudeFilter::kTaper, 0},
          {ExtrudeFilter::kSmoothness, size(20)},
          {ExtrudeFilter::kShadowing, 60},
          {ExtrudeFilter::kHighlightBrightness, 40}}},
        {QStringLiteral("Extrude"),
         "Slate Slab",
         "Slate-grey sides falling away to the lower left, lit brightly along the edges.",
         ExtrudeFilter::kCode,
         {{ExtrudeFilter::kInPreview, extrusion(225, 5)},
          {ExtrudeFilter::kTaper, 20},
          {ExtrudeFilter::kSideColor, layerFill(LayerFillValue::kMode0, 70, 90, 110)},
          {ExtrudeFilter::kLightDirection, 135},
          {ExtrudeFilter::kShadowing, 30},
          {ExtrudeFilter::kHighlightBrightness, 70}}},
        {QStringLiteral("Extrude"),
         "Vanishing Point",
         "Long sides that narrow towards a far point, as a title standing out of the picture.",
         ExtrudeFilter::kCode,
         {{ExtrudeFilter::kInPreview, extrusion(60, 12)},
          {ExtrudeFilter::kTaper, 60},
          {ExtrudeFilter::kShadowing, 80},
          {ExtrudeFilter::kHighlightBrightness, 30}}},
    };
}

const FactoryPresetRegistration registration(&designs);

} // namespace
} // namespace lustrane::test::designkit
