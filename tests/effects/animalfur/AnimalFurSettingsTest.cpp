#include "effects/animalfur/AnimalFurSettings.h"
#include "EffectRenderTestSupport.h"
#include "effects/animalfur/AnimalFurFilter.h"
#include "effects/animalfur/AnimalFurTaskHelpers.h"
#include "effects/animalfur/patterns/AnimalFurParameterKeys.h"
#include "effects/frame/EffectMath.h"
#include "filter/values/ScaledValue.h"

#include <gtest/gtest.h>

using namespace lustrane;
namespace fur = lustrane::animalfur;

namespace {

const Rect kAnimalFurBasis(0, 0, 300, 400); // diagonal 500

QString animalFurSettingsFixedPixels(double pixels) {
    return ScaledValue(ScaledValue::kFixed, pixels).toString();
}

AnimalFurSettings readAt(const ParameterMap& map, double scale) {
    return AnimalFurSettings::read(EffectParameterReader(map, kAnimalFurBasis, scale), kAnimalFurBasis);
}

} // namespace

// Settings from presets or scripts outside the panel's ranges reach the render as they are, as
// they always have; only the root shade is kept to 0..1.
TEST(AnimalFurSettings, StoredValuesPassAsTheyAre) {
    struct Case {
        int stiffness, edgeCover, waveStrength, direction, speckle, shadow;
        double rootShade;
    };
    const Case cases[] = {
        {50, 85, 50, 283, 25, 70, 0.7},
        {150, -20, 200, 720, 300, 150, 1.0},
        {-10, 0, -50, -90, 0, -5, 0.0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.stiffness);
        ParameterMap map = test::effectDefaults<AnimalFurFilter>();
        map.insert(fur::Stiffness, c.stiffness);
        map.insert(fur::EdgeCover, c.edgeCover);
        map.insert(fur::WaveStrength, c.waveStrength);
        map.insert(fur::MainHairDirection, c.direction);
        map.insert(fur::Speckle, c.speckle);
        map.insert(fur::ShadowStrength, c.shadow);
        const AnimalFurSettings s = readAt(map, 1.0);
        EXPECT_DOUBLE_EQ(s.stiffness, c.stiffness * 0.01);
        EXPECT_DOUBLE_EQ(s.edgeCover, c.edgeCover * 0.01);
        EXPECT_DOUBLE_EQ(s.waveAmplitude, c.waveStrength * 0.01 * 180.0 * kDegreesToRadians);
        EXPECT_DOUBLE_EQ(s.mainAngle, c.direction * kDegreesToRadians);
        EXPECT_DOUBLE_EQ(s.speckle, c.speckle * 0.01 * 0.4);
        EXPECT_DOUBLE_EQ(s.rootShade, c.rootShade);
    }
}

// Lengths and widths are in rendered pixels, with full-size twins for the input a tile reads; the
// wave cell stays at full size and is never below a pixel.
TEST(AnimalFurSettings, SizesFollowTheRenderScale) {
    ParameterMap map = test::effectDefaults<AnimalFurFilter>();
    map.insert(fur::HairLength, animalFurSettingsFixedPixels(12));
    for (double scale : {1.0, 2.0, 4.0}) {
        SCOPED_TRACE(scale);
        for (double wave : {0.25, 50.0}) {
            map.insert(fur::WaveSpacing, animalFurSettingsFixedPixels(wave));
            const AnimalFurSettings s = readAt(map, scale);
            EXPECT_DOUBLE_EQ(s.scale, scale);
            EXPECT_DOUBLE_EQ(s.hairLength, 12.0 / scale);
            EXPECT_DOUBLE_EQ(s.fullHairLength, 12.0);
            EXPECT_DOUBLE_EQ(s.strandWidth, 0.1 * strandWidthBase(map, kAnimalFurBasis, scale));
            EXPECT_DOUBLE_EQ(s.fullStrandWidth, 0.1 * strandWidthBase(map, kAnimalFurBasis, 1.0));
            EXPECT_DOUBLE_EQ(s.edgeSoftness, 0.1 * strandSoftnessBase(map, kAnimalFurBasis, scale));
            EXPECT_DOUBLE_EQ(s.rootProbability, strandRootProbability(map, kAnimalFurBasis, scale));
            EXPECT_DOUBLE_EQ(s.waveSpacing, wave < 1.0 ? 1.0 : wave);
        }
    }
    // A seamless tile never grows hairs shorter than six pixels.
    map.insert(fur::HairLength, animalFurSettingsFixedPixels(2));
    map.insert(fur::SeamlessTile, true);
    EXPECT_DOUBLE_EQ(readAt(map, 1.0).hairLength, 6.0);
    EXPECT_TRUE(readAt(map, 1.0).seamless);
}

// The coat's spacing in rendered pixels follows the stored one, or the limited one when the
// stored one had to be limited; the picture's own colours draw no coat.
TEST(AnimalFurSettings, CoatIsReadWithTheRest) {
    struct Case {
        std::int32_t pattern;
        double spacing;
        double limited;
    };
    const Case cases[] = {
        {fur::Leopard, 30.0, 30.0},
        {fur::Zebra, 1e9, 1000.0},
        {fur::OriginalImage, 30.0, 30.0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.spacing);
        ParameterMap map = test::effectDefaults<AnimalFurFilter>();
        map.insert(fur::PatternType, c.pattern);
        map.insert(fur::PatternSpacing, animalFurSettingsFixedPixels(c.spacing));
        map.insert(fur::SpotSize, 130);
        map.insert(fur::BaseColor, QStringLiteral("RGB: 10 20 30 "));
        const AnimalFurSettings s = readAt(map, 2.0);
        EXPECT_EQ(s.coat.type, c.pattern);
        EXPECT_EQ(s.patterned, c.pattern != fur::OriginalImage);
        EXPECT_DOUBLE_EQ(s.coat.settings.spacing, c.limited);
        EXPECT_DOUBLE_EQ(s.coat.renderSpacing, c.limited / 2.0);
        EXPECT_EQ(s.coat.settings.size, 100);
        VTColor base;
        colorFromString(base, QStringLiteral("RGB: 10 20 30 "));
        EXPECT_EQ(s.coat.base, base);
        EXPECT_EQ(s.baseColor, base);
    }
}
