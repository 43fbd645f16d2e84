/*
 * Checks how a parameter map turns into coat settings and pixel colours. The first test reads a
 * full map and then one holding only a spacing, to separate lengths relative to the basis
 * rectangle from fixed ones; the second converts colour texts to both sample depths.
 */
#include "effects/animalfur/patterns/AnimalFurPatternSettings.h"
#include "effects/animalfur/patterns/AnimalFurParameterKeys.h"
#include "filter/values/ScaledValue.h"

#include <gtest/gtest.h>

using namespace lustrane;
using namespace lustrane::animalfur;

TEST(AnimalFurPatternSettings, ReadsTheCoatParameters) {
    ParameterMap map;
    map.insert(PatternSpacing, ScaledValue(ScaledValue::kAdaptive, 28).toString());
    map.insert(SpotSize, 70);
    // Variation goes in as text and the seed as a number, so the reader has to accept both.
    map.insert(PatternVariation, QStringLiteral("40"));
    map.insert(RandomSeed, 9);
    map.insert(SeamlessTile, true);
    const Rect basis(0, 0, 300, 400); // diagonal 500; the spacing's factor is 0.3
    const AnimalFurPatternSettings s = AnimalFurPatternSettings::read(map, basis);
    // 28 percent of 0.3 times the diagonal 500 is 42 pixels.
    EXPECT_NEAR(s.spacing, 28 * 0.01 * 0.3 * 500, 1e-4);
    EXPECT_EQ(s.size, 70);
    EXPECT_EQ(s.variation, 40);
    EXPECT_EQ(s.seed, 9);
    EXPECT_TRUE(s.tile);

    // Fixed spacings are full-resolution pixels whatever the basis; missing values read 0.
    ParameterMap fixed;
    fixed.insert(PatternSpacing, ScaledValue(ScaledValue::kFixed, 45).toString());
    const AnimalFurPatternSettings f = AnimalFurPatternSettings::read(fixed, Rect(0, 0, 10, 10));
    EXPECT_DOUBLE_EQ(f.spacing, 45.0);
    EXPECT_EQ(f.size, 0);
    EXPECT_FALSE(f.tile);
}

TEST(AnimalFurPatternSettings, ColoursTakeTheImageModelWithoutAlpha) {
    ParameterMap map;
    map.insert(BaseColor, QStringLiteral("RGB: 252 208 88 "));
    map.insert(SpotColor, QStringLiteral("nonsense"));
    const PixelFormat rgba = PixelFormat::rgb(true);
    const Pixel<uchar> base = animalFurPatternColor<uchar>(map, BaseColor, rgba);
    EXPECT_FALSE(base.format.hasAlpha);
    EXPECT_EQ(base.format.colourChannels, 3);
    EXPECT_EQ(base[0], 252);
    EXPECT_EQ(base[1], 208);
    EXPECT_EQ(base[2], 88);
    const Pixel<ushort> base16 = animalFurPatternColor<ushort>(map, BaseColor, rgba);
    // Full scale at 16 bits is 32768, and adding 127 before the division rounds to nearest: 252
    // becomes 32382 and 88 becomes 11308.
    EXPECT_EQ(base16[0], (252 * 32768 + 127) / 255);
    EXPECT_EQ(base16[2], (88 * 32768 + 127) / 255);
    // An unreadable text keeps the light grey of a fresh colour.
    const Pixel<uchar> spot = animalFurPatternColor<uchar>(map, SpotColor, rgba);
    EXPECT_EQ(spot[0], 192);
    EXPECT_EQ(spot[1], 192);
    EXPECT_EQ(spot[2], 192);
}
