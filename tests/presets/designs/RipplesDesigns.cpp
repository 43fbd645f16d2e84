#include "FactoryPresetDesignKit.h"

namespace lustrane::test::designkit {
namespace {

std::vector<FactoryPresetDesign> designs() {
    return {
        {QStringLiteral("Ripples"),
         "Rain on a Pond",
         "Rings from half a dozen raindrops spreading over calm water.",
         RipplesFilter::kCode,
         {{RipplesFilter::kRaindrops, 6},
          {RipplesFilter::kWavelength, size(28)},
          {RipplesFilter::kTime, 1.5},
          {RipplesFilter::kWaveAmplitude, 4},
          {RipplesFilter::kSeed, 4}}},
        {QStringLiteral("Ripples"),
         "Single Drop",
         "One drop in the middle, its wide rings mirroring a beach sky.",
         RipplesFilter::kCode,
         {{RipplesFilter::kRaindrops, 1},
          {RipplesFilter::kWavelength, size(45)},
          {RipplesFilter::kTime, 12.0},
          {RipplesFilter::kWaveAmplitude, 0},
          {RipplesFilter::kLighting, lighting(45, 55, 60, 25, 255, 255, 255)},
          {RipplesFilter::kReflectionMap,
           [] {
               ReflectionMapValue map;
               map.mode = ReflectionMapValue::kModeFromFile;
               map.factory = true;
               map.strength = 35.0;
               map.fileName = QStringLiteral("Nature - Beach.jpg");
               return formatReflectionMapValue(map);
           }()}}},
        {QStringLiteral("Ripples"),
         "Choppy Water",
         "No rings, only a lively surface of random waves.",
         RipplesFilter::kCode,
         {{RipplesFilter::kGenerator, RipplesFilter::kNoRipples},
          {RipplesFilter::kWaveAmplitude, 30},
          {RipplesFilter::kWaveWavelength, 2.5},
          {RipplesFilter::kRefraction, 80},
          {RipplesFilter::kLighting, lighting(60, 60, 20, 45, 255, 255, 255)},
          {RipplesFilter::kSeed, 2}}},
    };
}

const FactoryPresetRegistration registration(&designs);

} // namespace
} // namespace lustrane::test::designkit
