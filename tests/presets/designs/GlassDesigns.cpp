/*
 * Builds six Glass designs that share one light and differ in colour, bevel and reflection. The
 * list function calls a small local helper for the light in each entry, so the six stay lit alike,
 * and a file-scope object registers the list function. Opacity and tinting carry most of the
 * difference between the glasses, from 5 and 5 for Clear Crystal to 30 and 80 for Cobalt Blue.
 */
#include "FactoryPresetDesignKit.h"

namespace lustrane::test::designkit {
namespace {

// White light from the upper left, so that a bevel along a straight border shines at its corner
// rather than along the whole top.
QString upperLeft() {
    // The 135 fits an angle counted counter-clockwise from the right, where 90 would be straight
    // up, and the closing 255, 255, 255 is the white. A change here alters all six designs at
    // once.
    return lighting(135, 50, 75, 75, 255, 255, 255);
}

std::vector<FactoryPresetDesign> glassDesigns() {
    // The kSmoothness values are written as doubles (60.0, 80.0) beside int settings; keep the
    // decimal point when editing, because 60 would pass a different type. The reflection pictures
    // are named by plain strings, so a misspelled or renamed image still compiles. Designs that
    // leave out kWidth or kReflectionMap simply give no value for it here.
    return {
        {QStringLiteral("Glass"),
         "Milk Glass",
         "Milky, nearly white glass that veils the picture and lets a soft shadow through.",
         GlassFilter::kCode,
         {{GlassFilter::kLighting, upperLeft()},
          {GlassFilter::kGlassColor, color(235, 240, 245)},
          {GlassFilter::kOpacity, 55},
          {GlassFilter::kTinting, 10},
          {GlassFilter::kRefraction, 40},
          {GlassFilter::kSmoothness, 60.0},
          {GlassFilter::kDropShadow, 40}}},
        {QStringLiteral("Glass"),
         "Amber Bottle",
         "Deep amber glass with a thick bevel that bends the picture and catches warm reflections.",
         GlassFilter::kCode,
         {{GlassFilter::kLighting, upperLeft()},
          {GlassFilter::kWidth, size(70)},
          {GlassFilter::kGlassColor, color(230, 150, 40)},
          {GlassFilter::kOpacity, 25},
          {GlassFilter::kTinting, 70},
          {GlassFilter::kReflectionMap, reflection("Nature - Sunset Lake.jpg", 25, 40)}}},
        {QStringLiteral("Glass"),
         "Sea Glass",
         "Worn green glass with rounded corners, a soft top and a glowing shadow.",
         GlassFilter::kCode,
         {{GlassFilter::kLighting, upperLeft()},
          {GlassFilter::kGlassColor, color(120, 200, 170)},
          {GlassFilter::kOpacity, 45},
          {GlassFilter::kRoundCorners, 60},
          {GlassFilter::kSmoothness, 80.0},
          {GlassFilter::kShadowGlow, 40},
          {GlassFilter::kReflectionMap, reflection("Nature - Beach.jpg", 30, 40)}}},
        {QStringLiteral("Glass"),
         "Clear Crystal",
         "Colourless, sparkling glass with a narrow, strongly bending edge.",
         GlassFilter::kCode,
         {{GlassFilter::kLighting, upperLeft()},
          {GlassFilter::kWidth, size(30)},
          {GlassFilter::kGlassColor, color(245, 250, 255)},
          {GlassFilter::kOpacity, 5},
          {GlassFilter::kTinting, 5},
          {GlassFilter::kRefraction, 100},
          {GlassFilter::kReflectionMap, reflection("Indoor - Photo Studio.jpg", 40, 10)}}},
        {QStringLiteral("Glass"),
         "Cobalt Blue",
         "Deep blue glass, strongly coloured, with a dark inner shadow.",
         GlassFilter::kCode,
         {{GlassFilter::kLighting, upperLeft()},
          {GlassFilter::kWidth, size(50)},
          {GlassFilter::kGlassColor, color(30, 70, 200)},
          {GlassFilter::kOpacity, 30},
          {GlassFilter::kTinting, 80},
          {GlassFilter::kInnerShadow, 90},
          {GlassFilter::kSmoothness, 30.0}}},
        {QStringLiteral("Glass"),
         "Ruby Lens",
         "Rich red glass with a rounded, lens-like bulge and a red glowing shadow.",
         GlassFilter::kCode,
         {{GlassFilter::kLighting, upperLeft()},
          {GlassFilter::kWidth, size(90)},
          {GlassFilter::kGlassColor, color(210, 20, 40)},
          {GlassFilter::kOpacity, 20},
          {GlassFilter::kTinting, 65},
          {GlassFilter::kRoundCorners, 100},
          {GlassFilter::kSmoothness, 50.0},
          {GlassFilter::kShadowGlow, 70}}},
    };
}

// Nothing else in the file calls glassDesigns(); its address reaches the rest of the program
// through this object alone.
const FactoryPresetRegistration glassRegistration(&glassDesigns);

} // namespace
} // namespace lustrane::test::designkit
