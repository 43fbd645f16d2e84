/*
 * Builds six water designs for the Ripples filter, five with rings from drops and one with random
 * waves alone, and registers the function that returns them. The number of drops, the ring
 * wavelength and the time set the character of the ringed ones, and each design has a reflection
 * picture.
 */
#include "FactoryPresetDesignKit.h"

namespace lustrane::test::designkit {
namespace {

std::vector<FactoryPresetDesign> ripplesDesigns() {
    // Two wavelengths are in play: kWavelength goes through size(), while kWaveWavelength, set
    // only by Choppy Water, is a bare 0.8. Choppy Water picks kNoRipples, so it lists no drops,
    // ring wavelength or time and raises kWaveAmplitude to 90. The ringed designs keep that
    // amplitude at 0 or 4, which leaves the rings to stand out. Downpour gets its crowd from 40
    // drops with a short wavelength of 14, Still Pool its calm from 3 drops with 60.
    return {
        {QStringLiteral("Ripples"),
         "Rain on a Pond",
         "Rings from half a dozen raindrops spreading over calm water.",
         RipplesFilter::kCode,
         {{RipplesFilter::kRaindrops, 6},
          {RipplesFilter::kWavelength, size(28)},
          {RipplesFilter::kTime, 1.5},
          {RipplesFilter::kWaveAmplitude, 4},
          {RipplesFilter::kSeed, 4},
          {RipplesFilter::kReflectionMap, reflection("Nature - Beach.jpg", 10, 0)}}},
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
               // Single Drop fills the reflection value field by field and formats it itself,
               // where the other five designs call reflection().
               ReflectionMapValue map;
               // The mode has to agree with fileName below, since it selects a picture from a
               // file.
               map.mode = ReflectionMapValue::kModeFromFile;
               map.factory = true;
               map.strength = 25.0;
               // The bare name has no folder, and the same picture is named in the other five
               // designs, so renaming it means changing all six.
               map.fileName = QStringLiteral("Nature - Beach.jpg");
               return formatReflectionMapValue(map);
           }()}}},
        {QStringLiteral("Ripples"),
         "Choppy Water",
         "No rings, only a lively surface of random waves.",
         RipplesFilter::kCode,
         {{RipplesFilter::kGenerator, RipplesFilter::kNoRipples},
          {RipplesFilter::kWaveAmplitude, 90},
          {RipplesFilter::kWaveWavelength, 0.8},
          {RipplesFilter::kRefraction, 100},
          {RipplesFilter::kLighting, lighting(60, 45, 60, 30, 255, 255, 255)},
          {RipplesFilter::kReflectionMap, reflection("Nature - Beach.jpg", 30, 0)},
          {RipplesFilter::kSeed, 2}}},
        {QStringLiteral("Ripples"),
         "Downpour",
         "Dozens of small rings crowding each other in a heavy shower.",
         RipplesFilter::kCode,
         {{RipplesFilter::kRaindrops, 40},
          {RipplesFilter::kWavelength, size(14)},
          {RipplesFilter::kTime, 1.0},
          {RipplesFilter::kWaveAmplitude, 4},
          {RipplesFilter::kSeed, 6},
          {RipplesFilter::kReflectionMap, reflection("Nature - Beach.jpg", 10, 0)}}},
        {QStringLiteral("Ripples"),
         "Still Pool",
         "A few slow, wide, gentle rings on glassy water.",
         RipplesFilter::kCode,
         {{RipplesFilter::kRaindrops, 3},
          {RipplesFilter::kWavelength, size(60)},
          {RipplesFilter::kTime, 4.0},
          {RipplesFilter::kWaveAmplitude, 0},
          {RipplesFilter::kRefraction, 60},
          {RipplesFilter::kSeed, 3},
          {RipplesFilter::kReflectionMap, reflection("Nature - Beach.jpg", 10, 0)}}},
        {QStringLiteral("Ripples"),
         "Splash",
         "One splash: many tight, close rings spreading from the point where the stone went in.",
         RipplesFilter::kCode,
         {{RipplesFilter::kRaindrops, 1},
          {RipplesFilter::kWavelength, size(32)},
          {RipplesFilter::kTime, 6.0},
          {RipplesFilter::kWaveAmplitude, 0},
          {RipplesFilter::kLighting, lighting(60, 55, 65, 60, 255, 255, 255)},
          {RipplesFilter::kSeed, 5},
          {RipplesFilter::kReflectionMap, reflection("Nature - Beach.jpg", 20, 0)}}},
    };
}

const FactoryPresetRegistration ripplesRegistration(&ripplesDesigns);

} // namespace
} // namespace lustrane::test::designkit
