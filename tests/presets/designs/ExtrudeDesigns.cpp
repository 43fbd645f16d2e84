/*
 * Lists six solid, raised looks for the extrude filter and registers the function that builds the
 * list. Direction and length of the sides, their narrowing and their colour separate one design
 * from the next. None of them sets a seed.
 */
#include "FactoryPresetDesignKit.h"

namespace lustrane::test::designkit {
namespace {

// Has a longer name than its counterparts in sibling files, so the registration below must use
// that name too.
std::vector<FactoryPresetDesign> extrudeDesigns() {
    // In extrusion() the first number is the direction, anticlockwise from the right: 225 falls to
    // the lower left, 315 below and to the right, 90 straight up. The second grows with the length
    // of the sides, from 5 for Deep Block to 35 for Vanishing Point. Three designs paint the sides
    // through layerFill(), whose last three numbers are the colour, such as slate 70, 90, 110;
    // Deep Block omits it to keep the picture's own colours. Deep Block and Slate Slab write
    // kTaper 0 so their sides do not narrow, while Vanishing Point uses 60.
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
         {{ExtrudeFilter::kInPreview, extrusion(225, 8)},
          {ExtrudeFilter::kTaper, 0},
          {ExtrudeFilter::kSideColor, layerFill(LayerFillValue::kMode0, 70, 90, 110)},
          {ExtrudeFilter::kLightDirection, 135},
          {ExtrudeFilter::kShadowing, 30},
          {ExtrudeFilter::kHighlightBrightness, 70}}},
        {QStringLiteral("Extrude"),
         "Vanishing Point",
         "Long sides that narrow towards a far point, as a title standing out of the picture.",
         ExtrudeFilter::kCode,
         {{ExtrudeFilter::kInPreview, extrusion(60, 35)},
          {ExtrudeFilter::kTaper, 60},
          {ExtrudeFilter::kShadowing, 80},
          {ExtrudeFilter::kHighlightBrightness, 30}}},
        {QStringLiteral("Extrude"),
         "Gold Bar",
         "Short, solid gold sides below and to the right, brightly lit.",
         ExtrudeFilter::kCode,
         {{ExtrudeFilter::kInPreview, extrusion(315, 6)},
          {ExtrudeFilter::kTaper, 5},
          {ExtrudeFilter::kSmoothness, size(30)},
          {ExtrudeFilter::kSideColor, layerFill(LayerFillValue::kMode0, 212, 160, 40)},
          {ExtrudeFilter::kLightDirection, 90},
          {ExtrudeFilter::kShadowing, 45},
          {ExtrudeFilter::kHighlightBrightness, 80},
          {ExtrudeFilter::kHighlightColor, color(255, 240, 180)}}},
        {QStringLiteral("Extrude"),
         "Tall Tower",
         "Very long sides rising straight up and narrowing, as a tower seen from below.",
         ExtrudeFilter::kCode,
         {{ExtrudeFilter::kInPreview, extrusion(90, 20)},
          {ExtrudeFilter::kTaper, 40},
          {ExtrudeFilter::kShadowing, 70},
          {ExtrudeFilter::kHighlightBrightness, 40}}},
        {QStringLiteral("Extrude"),
         "Red Plastic Block",
         "A deep block with glossy red sides falling away to the lower right.",
         ExtrudeFilter::kCode,
         {{ExtrudeFilter::kInPreview, extrusion(300, 8)},
          {ExtrudeFilter::kTaper, 15},
          {ExtrudeFilter::kSideColor, layerFill(LayerFillValue::kMode0, 200, 30, 30)},
          {ExtrudeFilter::kSmoothness, size(15)},
          {ExtrudeFilter::kShadowing, 55},
          {ExtrudeFilter::kHighlightBrightness, 90}}},
    };
}

// Takes the address and does not call the function, so the table is not built by this expression
// itself.
const FactoryPresetRegistration extrudeRegistration(&extrudeDesigns);

} // namespace
} // namespace lustrane::test::designkit
