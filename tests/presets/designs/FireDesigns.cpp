/*
 * Builds three flame designs for the Fire filter and hands the function that makes them to a
 * registration object at namespace scope. Each design joins a filter name, a title, a description,
 * a filter code and a list of settings. Lengths go through size(), while the other numbers are
 * given directly.
 */
#include "FactoryPresetDesignKit.h"

namespace lustrane::test::designkit {
namespace {

std::vector<FactoryPresetDesign> designs() {
    // The sign of kExpansion follows the descriptions: 45 for the broad Campfire, -10 for Candle
    // Flames that taper as they rise. Gas Burner turns kNaturalColors off and brings its own
    // gradient, from near white at 0 through blue at 0.4 to dark blue at 1.
    return {
        {QStringLiteral("Fire"),
         "Campfire",
         "Broad, lively flames leaping straight up from the top of the shape.",
         FireFilter::kCode,
         {{FireFilter::kDirection, 90},
          {FireFilter::kColumnLength, size(40)},
          {FireFilter::kFlameWidth, 50},
          {FireFilter::kExpansion, 45},
          {FireFilter::kWaver, 55},
          {FireFilter::kTurbulence, 70},
          {FireFilter::kSoftenEdges, 20},
          {FireFilter::kSeed, 4}}},
        {QStringLiteral("Fire"),
         "Candle Flames",
         "Short, slender flames that taper as they rise, hugging the upper edges.",
         FireFilter::kCode,
         {{FireFilter::kDirection, 90},
          {FireFilter::kColumnLength, size(15)},
          {FireFilter::kFlameWidth, 10},
          {FireFilter::kExpansion, -10},
          {FireFilter::kWaver, 12},
          {FireFilter::kTurbulence, 20},
          {FireFilter::kSoftenEdges, 40},
          {FireFilter::kSeed, 2}}},
        {QStringLiteral("Fire"),
         "Gas Burner",
         "Low blue flames with white-hot cores, as from a gas ring.",
         FireFilter::kCode,
         {{FireFilter::kColumnLength, size(20)},
          {FireFilter::kFlameWidth, 20},
          {FireFilter::kExpansion, 10},
          {FireFilter::kWaver, 20},
          {FireFilter::kNaturalColors, false},
          {FireFilter::kGradient, gradient({{0, 235, 245, 255}, {0.4, 60, 120, 255}, {1, 10, 10, 60}}, 0)},
          {FireFilter::kSeed, 8}}},
    };
}

const FactoryPresetRegistration registration(&designs);

} // namespace
} // namespace lustrane::test::designkit
