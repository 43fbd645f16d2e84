/*
 * Describes three glow looks for the backlight filter as a table of settings and registers the
 * function that builds it, so the looks are data and the file holds no drawing logic.
 */
#include "FactoryPresetDesignKit.h"

namespace lustrane::test::designkit {
namespace {

std::vector<FactoryPresetDesign> designs() {
    // The first number given to towards() is an angle counted anticlockwise from the right: 135
    // sends Echo Steps up to the left and 90 sends Sunburst straight up. Neon Halo passes 0, 0 to
    // spread evenly, and gets its reach from kExpand 40 instead.
    return {
        {backlight,
         "Echo Steps",
         "Separate outlines stepping away up to the left",
         L::kCode,
         {{L::kInPreview, towards(135, 25)},
          {L::kExpand, 0},
          {L::kSlices, 6},
          {L::kStreaks, 0},
          {L::kGradient, gradient({{0, 255, 255, 255}, {1, 150, 60, 255}}, 0.25)},
          {L::kOpacity, 45}}},
        {backlight,
         "Neon Halo",
         "A cool glowing rim that spreads evenly around the shape",
         L::kCode,
         {{L::kInPreview, towards(0, 0)},
          {L::kExpand, 40},
          {L::kBlur, size(1)},
          {L::kStreaks, 15},
          {L::kSeed, 11},
          {L::kGradient, gradient({{0, 120, 255, 255}, {0.5, 40, 90, 255}, {1, 220, 40, 255}}, 0)},
          {L::kOpacity, 70}}},
        {backlight,
         "Sunburst",
         "Warm streaked rays rising from the shape's edge",
         L::kCode,
         {{L::kInPreview, towards(90, 30)},
          {L::kExpand, 0},
          {L::kStreaks, 80},
          {L::kStreakSize, size(6)},
          {L::kSeed, 3},
          {L::kGradient, gradient({{0, 255, 255, 235}, {0.35, 255, 220, 60}, {1, 255, 120, 0}}, 0)},
          {L::kOpacity, 60}}},
    };
}

// Passes the function's address, so this line does not build the table itself.
const FactoryPresetRegistration registration(&designs);

} // namespace
} // namespace lustrane::test::designkit
