/*
 * Offers three light-ray looks for the corona filter, given as settings and registered through the
 * function that builds the list.
 */
#include "FactoryPresetDesignKit.h"

namespace lustrane::test::designkit {
namespace {

std::vector<FactoryPresetDesign> designs() {
    // The filter's name is spelled out in each entry, so a change of name must be made in all
    // three. Ring of Fire alone sets kType, to kTurbulent, and has its rays start at the
    // selection's edges through kRadiateFromSelection. Cold Aura alone brings its own gradient,
    // whose stops run from 0 to 1 in rising order: white at 0, pale blue at 0.35, deep blue at 1.
    return {
        {QStringLiteral("Corona"),
         "Solar Flare",
         "Long, pointed streaks of orange light fanning out from the centre of the shape.",
         CoronaFilter::kCode,
         {{CoronaFilter::kRadius, size(60)},
          {CoronaFilter::kFlareWidth, size(35)},
          {CoronaFilter::kStretch, 45},
          {CoronaFilter::kWaver, 15},
          {CoronaFilter::kBlur, 10},
          {CoronaFilter::kSeed, 6}}},
        {QStringLiteral("Corona"),
         "Ring of Fire",
         "Fiery, turbulent wisps licking outward from every edge of the selection.",
         CoronaFilter::kCode,
         {{CoronaFilter::kType, CoronaFilter::kTurbulent},
          {CoronaFilter::kRadius, size(25)},
          {CoronaFilter::kFlareWidth, size(40)},
          {CoronaFilter::kStretch, 30},
          {CoronaFilter::kWaver, 40},
          {CoronaFilter::kRadiateFromSelection, true},
          {CoronaFilter::kSeed, 3}}},
        {QStringLiteral("Corona"),
         "Cold Aura",
         "A pale blue, softly wavering halo of fine rays.",
         CoronaFilter::kCode,
         {{CoronaFilter::kRadius, size(35)},
          {CoronaFilter::kFlareWidth, size(20)},
          {CoronaFilter::kWaver, 60},
          {CoronaFilter::kBlur, 25},
          {CoronaFilter::kOpacity, 80},
          {CoronaFilter::kGradient,
           gradient({{0, 255, 255, 255}, {0.35, 140, 200, 255}, {1, 30, 60, 200}}, 0)},
          {CoronaFilter::kSeed, 9}}},
    };
}

// Its type has to accept a pointer to a function that takes nothing and returns the vector by
// value.
const FactoryPresetRegistration registration(&designs);

} // namespace
} // namespace lustrane::test::designkit
