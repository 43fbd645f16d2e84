/*
 * Checks the settings side of the texture noise effect: the parameters it registers, the upgrade
 * of settings saved with older keys, and the origin of the seed. Each test calls defineParameters
 * first, because the default map is built from the registered keys. The upgrade tests then fill a
 * ParameterMap with defaults, let readSettingElement parse a setting into it, run fixUpParameters
 * and compare the current keys. No picture is rendered here.
 */
#include "effects/texturenoise/TextureNoiseFilter.h"
#include "EffectFilterTestSupport.h"
#include "effects/frame/CompoundValueText.h"
#include "filter/ParameterKeys.h"
#include "filter/ParameterRegistry.h"
#include "filter/values/FourCC.h"
#include "filter/values/VTColorText.h"

#include <gtest/gtest.h>

using namespace lustrane;

namespace {

// Holds the effect's own keys only, so the older keys are absent until a test or the filter adds
// them.
ParameterMap textureNoiseDefaults() {
    ParameterMap map;
    for (std::int32_t key : parameterKeysOfEffect(TextureNoiseFilter::kCode))
        map.insert(key, parameterDefault(key));
    return map;
}

// Parses the Color Source text instead of comparing it whole, so a failure names the part that
// differs. The second colour is expected to be light grey in every case, as no setting here
// changes it.
void expectFill(const QVariant& text, std::int32_t mode, const VTColor& first) {
    const LayerFillValue fill = layerFillFromString(text.toString(), true);
    EXPECT_EQ(fill.fillMode, mode);
    EXPECT_EQ(colorToString(fill.firstColor), colorToString(first));
    EXPECT_EQ(colorToString(fill.secondColor), colorToString(VTColor::fromRgb(192, 192, 192)));
    EXPECT_EQ(text.toString().count(QLatin1Char('|')), 2);
}

TEST(TextureNoiseFilterTest, DefinesThirteenParametersWithTheirDefaults) {
    TextureNoiseFilter filter;
    filter.defineParameters();
    const test::ParameterRow rows[] = {
        {TextureNoiseFilter::kHueNoise, QVariant::Int, 3, "Hue Noise"},
        {TextureNoiseFilter::kSaturationNoise, QVariant::Int, 6, "Saturation Noise"},
        {TextureNoiseFilter::kBrightnessNoise, QVariant::Int, 10, "Brightness Noise"},
        {TextureNoiseFilter::kOpacityNoise, QVariant::Int, 0, "Opacity Noise"},
        {TextureNoiseFilter::kRotation, QVariant::Int, 0, "Rotate Texture"},
        {TextureNoiseFilter::kTexture, QVariant::Int, fourCC("TNsf"), "Texture"},
        {TextureNoiseFilter::kFeatureWidth, QVariant::String, QStringLiteral("5 1179869540"),
         "Texture Feature Width"},
        {TextureNoiseFilter::kFeatureHeight, QVariant::String, QStringLiteral("5 1179869540"),
         "Texture Feature Height"},
        {TextureNoiseFilter::kRoughness, QVariant::Int, 50, "Fractal Roughness"},
        {TextureNoiseFilter::kInvert, QVariant::Bool, false, "Invert texture"},
        {TextureNoiseFilter::kSeamless, QVariant::Bool, false, "Seamless tile"},
        {TextureNoiseFilter::kSeed, QVariant::Int, 1, "Random Seed"},
    };
    // The rows hold twelve keys; the thirteenth is Color Source, whose default is a compound text
    // and is checked on its own below.
    EXPECT_EQ(test::ownKeyCount(TextureNoiseFilter::kCode), 13);
    test::expectParameterRows(TextureNoiseFilter::kCode, rows);
    EXPECT_EQ(parameterDisplayName(TextureNoiseFilter::kColorSource), QStringLiteral("Color Source"));
    expectFill(parameterDefault(TextureNoiseFilter::kColorSource), LayerFillValue::kMode2,
               VTColor::fromRgb(180, 107, 52));
    TextureNoiseFilter answer;
    EXPECT_FALSE(answer.supportsCMYK());
    EXPECT_EQ(answer.outputLayerMode(0, ParameterMap()), 4);
}

// Runs each older setting through reading and fix-up, then checks the current keys. Color Source
// is rebuilt even when no older key is given: it goes from its default of kMode2 and (180, 107,
// 52) to kMode0 and light grey.
TEST(TextureNoiseFilterTest, UpgradesOlderSettings) {
    TextureNoiseFilter filter;
    filter.defineParameters();
    const QString grey = colorToString(VTColor::fromRgb(10, 20, 30));
    struct Case {
        const char* name;
        QString params;
        std::int32_t mode;
        VTColor first;
        std::int32_t texture;
        bool seamless;
        int rotation;
    };
    // Older textures are plain numbers: 2 gives TNwf and 5 gives TNc3, while 6 and -1 match no
    // texture and fall back to TNsf. An unknown fill mode such as 7 falls back to kMode0.
    const Case cases[] = {
        {"no older key", QString(), LayerFillValue::kMode0, VTColor::fromRgb(192, 192, 192), fourCC("TNsf"),
         false, 0},
        {"fill from the picture, own colour",
         test::settingParam(TextureNoiseFilter::kLegacyFillMode, "1718174258") +
             test::settingParam(TextureNoiseFilter::kLegacyFillColor, grey),
         LayerFillValue::kMode2, VTColor::fromRgb(10, 20, 30), fourCC("TNsf"), false, 0},
        {"texture 2, tile, direction",
         test::settingParam(TextureNoiseFilter::kTexture, "2") +
             test::settingParam(TextureNoiseFilter::kLegacyTile, "1") +
             test::settingParam(TextureNoiseFilter::kLegacyDirection, "45"),
         LayerFillValue::kMode0, VTColor::fromRgb(192, 192, 192), fourCC("TNwf"), true, 45},
        {"texture 5", test::settingParam(TextureNoiseFilter::kTexture, "5"), LayerFillValue::kMode0,
         VTColor::fromRgb(192, 192, 192), fourCC("TNc3"), false, 0},
        {"texture 6", test::settingParam(TextureNoiseFilter::kTexture, "6"), LayerFillValue::kMode0,
         VTColor::fromRgb(192, 192, 192), fourCC("TNsf"), false, 0},
        {"texture -1", test::settingParam(TextureNoiseFilter::kTexture, "-1"), LayerFillValue::kMode0,
         VTColor::fromRgb(192, 192, 192), fourCC("TNsf"), false, 0},
        {"unknown fill mode", test::settingParam(TextureNoiseFilter::kLegacyFillMode, "7"),
         LayerFillValue::kMode0, VTColor::fromRgb(192, 192, 192), fourCC("TNsf"), false, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ParameterMap map = textureNoiseDefaults();
        QString log;
        ASSERT_TRUE(
            filter.readSettingElement("<setting>" + c.params + "</setting>", "TextureNoise", map, log))
            << qPrintable(log);
        // Must come after reading: it turns the older keys that the read stored into the current
        // ones.
        filter.fixUpParameters(map, "TextureNoise");
        expectFill(map.value(TextureNoiseFilter::kColorSource), c.mode, c.first);
        EXPECT_EQ(map.value(TextureNoiseFilter::kTexture).toInt(), c.texture);
        EXPECT_EQ(map.value(TextureNoiseFilter::kSeamless).toBool(), c.seamless);
        EXPECT_EQ(map.value(TextureNoiseFilter::kRotation).toInt(), c.rotation);
        // No 'RndS' in the setting: the seed becomes the empty value the lookup left.
        EXPECT_TRUE(map.contains(keys::RandomSeed));
        // The map started with the default seed of 1, so fix-up replaces a valid seed here instead
        // of keeping it.
        EXPECT_FALSE(map.value(TextureNoiseFilter::kSeed).isValid());
    }
}

TEST(TextureNoiseFilterTest, SeedComesFromTheCommonKeyAndOlderKeysAreResetBeforeReading) {
    TextureNoiseFilter filter;
    filter.defineParameters();
    ParameterMap map = textureNoiseDefaults();
    map.insert(keys::RandomSeed, 0);
    // Stands for a value from an earlier read, which must not reach the upgrade of the next
    // setting.
    map.insert(TextureNoiseFilter::kLegacyTile, QStringLiteral("left over"));
    QString log;
    ASSERT_TRUE(filter.readSettingElement(
        "<setting>" + test::settingParam(keys::RandomSeed, "77") + "</setting>", "TextureNoise", map, log));
    // Each older key gets a default of its own type before parsing, so a map can be reused without
    // mixing two settings.
    EXPECT_EQ(map.value(TextureNoiseFilter::kLegacyTile), QVariant(false));
    EXPECT_EQ(map.value(TextureNoiseFilter::kLegacyDirection), QVariant(0));
    EXPECT_EQ(map.value(TextureNoiseFilter::kLegacyFillMode), QVariant(0));
    EXPECT_EQ(map.value(TextureNoiseFilter::kLegacyFillColor), QVariant(QString()));
    filter.fixUpParameters(map, "TextureNoise");
    EXPECT_EQ(map.value(TextureNoiseFilter::kSeed).toInt(), 77);

    // A key id that is not a number makes the read fail, but the reset has already happened: the
    // older fill mode, absent from the defaults, is now in the map. Callers can't count on a
    // failed read leaving the map unchanged.
    ParameterMap bad = textureNoiseDefaults();
    EXPECT_FALSE(filter.readSettingElement("<setting><param keyid=\"x\">1</param></setting>", "TextureNoise",
                                           bad, log));
    EXPECT_TRUE(bad.contains(TextureNoiseFilter::kLegacyFillMode));
}

} // namespace
