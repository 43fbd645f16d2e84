/*
 * Pins down how the fur filter's parameters are registered, read and brought up to date. The
 * registration test compares what the registry holds with a table of rows. The next one turns the
 * hair length into pixels and grows the output rectangle by it. The rest hand older settings to
 * fixUpParameters, either as a map filled by hand or through animalFurImportOlder, which reads a
 * setting element first, and then look at the newer keys that come out.
 */
#include "effects/animalfur/AnimalFurFilter.h"
#include "EffectFilterTestSupport.h"
#include "effects/animalfur/patterns/AnimalFurParameterKeys.h"
#include "filter/ParameterKeys.h"
#include "filter/ParameterRegistry.h"
#include "filter/values/ScaledValue.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace lustrane;
using namespace lustrane::animalfur;

namespace {

// Takes the value before the mode, the reverse of the ScaledValue constructor, and gives the text
// form in which the map holds lengths.
QString scaled(double value, std::int32_t mode) {
    return ScaledValue(mode, value).toString();
}

// An older setting read and fixed up the way the settings importer does it.
ParameterMap animalFurImportOlder(const QString& params, ParameterMap map = ParameterMap()) {
    AnimalFurFilter filter;
    QString log;
    // EXPECT rather than ASSERT, because gtest's fatal macros need a function returning void;
    // after a failed read the fix-up below still runs and the test goes on.
    EXPECT_TRUE(
        filter.readSettingElement("<setting vtxml_version=\"1\">" + params + "</setting>", "Fur", map, log))
        << qPrintable(log);
    filter.fixUpParameters(map, "Fur");
    return map;
}

} // namespace

TEST(AnimalFurFilter, RegistersEveryParameterWithItsTypeAndDefault) {
    AnimalFurFilter filter;
    filter.defineParameters();

    struct Row {
        std::int32_t key;
        // Compared with QVariant::userType() as well, so this is Qt's meta type number: 1 for
        // bool, 2 for int, 10 for QString.
        int type;
        QVariant value;
        const char* name;
    };
    // The leading space parts the mode from the number put before it: "28" + adaptive becomes "28
    // 1179869540".
    const QString adaptive = QStringLiteral(" 1179869540");
    // The rows stand in registration order, which the loop below relies on when it reads the key
    // list from its end.
    const Row rows[] = {
        {fourCC("FUpa"), 2, 1180004460, "Pattern Type"},
        {fourCC("FUpb"), 10, "RGB: 252 208 88 ", "Base Color"},
        {fourCC("FUpf"), 10, "RGB: 33 1 1 ", "Spot Color"},
        {fourCC("FUsp"), 2, 25, "Speckle"},
        {fourCC("FUps"), 10, "28" + adaptive, "Pattern Spacing"},
        {fourCC("FUss"), 2, 70, "Spot Size"},
        {fourCC("FUsd"), 2, 50, "Pattern Variation"},
        {fourCC("FUdo"), 1, true, "Draws outside selection"},
        {fourCC("FUST"), 1, false, "Seamless tile"},
        {fourCC("FUrs"), 2, 1, "Random Seed"},
        {fourCC("FUdi"), 2, 283, "Main Hair Direction"},
        {fourCC("FUhl"), 10, "17" + adaptive, "Hair Length"},
        {fourCC("FUwi"), 2, 50, "Wave Strength"},
        {fourCC("FUws"), 10, "47" + adaptive, "Wave Spacing"},
        {fourCC("FUst"), 2, 50, "Stiffness"},
        {fourCC("FUec"), 2, 85, "Edge Cover"},
        {fourCC("FULi"), 10, "20.000000 45.000000 27.000000 3.000000 RGB: 255 255 255 ", "Lighting"},
        {fourCC("FUsh"), 2, 70, "Shadow Strength"},
    };
    // The umbrella also registers the common keys under the effect's code.
    QList<std::int32_t> keys = parameterKeysOfEffect(AnimalFurFilter::kCode);
    for (std::int32_t common :
         {keys::FilterMode, keys::ScalingMode, keys::SettingModified, keys::UserSetting})
        keys.removeOne(common);
    // Fatal on purpose: the loop indexes rows by the number of keys, so a surplus key would read
    // past the end of the table.
    ASSERT_EQ(keys.size(), static_cast<int>(sizeof(rows) / sizeof(rows[0])));
    for (int i = 0; i < keys.size(); ++i) {
        const Row& row = rows[i];
        const std::int32_t key = row.key;
        SCOPED_TRACE(row.name);
        // Newest first: the registration order reversed.
        EXPECT_EQ(keys[keys.size() - 1 - i], key);
        EXPECT_EQ(parameterType(key), row.type);
        EXPECT_EQ(parameterDefault(key), row.value);
        // Comparing two QVariants can convert between types such as bool and int, so the stored
        // type is checked separately.
        EXPECT_EQ(parameterDefault(key).userType(), row.type);
        EXPECT_EQ(parameterDisplayName(key), QString::fromLatin1(row.name));
        EXPECT_TRUE(isSavedParameter(key, AnimalFurFilter::kCode));
    }
}

TEST(AnimalFurFilter, HairLengthAndOutputGrowth) {
    AnimalFurFilter filter;
    const Rect bounds(0, 0, 300, 400); // diagonal 500
    const Rect input(10, 20, 110, 220);
    struct Case {
        const char* name;
        QString length;
        bool tile;
        double scale;
        double pixels;
        int growth;
    };
    // Adaptive lengths come to value * diagonal / 1000: 17 * 500 / 1000 = 8.5, and half that at
    // scale 2. A fixed length is just divided by the scale, 30 / 3 = 10. The growths agree with
    // rounding the pixels up and adding one, so 8.5 gives 10 and 4.25 gives 6. Tiled fur must not
    // grow the output at all.
    const Case cases[] = {
        {"adaptive", scaled(17, ScaledValue::kAdaptive), false, 1.0, 8.5, 10},
        {"adaptive at half size", scaled(17, ScaledValue::kAdaptive), false, 2.0, 4.25, 6},
        {"fixed", scaled(30, ScaledValue::kFixed), false, 3.0, 10.0, 11},
        {"tile keeps six pixels and draws inside", scaled(3, ScaledValue::kFixed), true, 1.0, 6.0, 0},
        {"malformed text reads as 50 percent", "17", false, 1.0, 25.0, 26},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ParameterMap map;
        map.insert(HairLength, c.length);
        map.insert(SeamlessTile, c.tile);
        EXPECT_NEAR(hairLengthPixels(map, bounds, c.scale), c.pixels, 1e-5);
        EXPECT_EQ(filter.outputRectForInput(input, bounds, c.scale, map), input.inflated(c.growth));
    }
    // A map without a hair length reads like the malformed text above: 50 * 500 / 1000 = 25.
    ParameterMap empty;
    EXPECT_NEAR(hairLengthPixels(empty, bounds, 1.0), 25.0, 1e-5);
}

TEST(AnimalFurFilter, OlderPatternIndexBecomesItsKey) {
    // Indices 0 to 6 each have a pattern. Other numbers, whether negative, one past the end or
    // very large, fall back to Leopard.
    const std::pair<QString, std::int32_t> cases[] = {
        {"0", OriginalImage}, {"1", Cheetah}, {"2", Dalmatian}, {"3", Giraffe},  {"4", Leopard},
        {"5", Tiger},         {"6", Zebra},   {"7", Leopard},   {"-1", Leopard}, {"1180004474", Leopard},
    };
    AnimalFurFilter filter;
    for (const auto& c : cases) {
        SCOPED_TRACE(qPrintable(c.first));
        ParameterMap map;
        map.insert(PatternType, c.first);
        filter.fixUpParameters(map, "Fur");
        EXPECT_EQ(map.value(PatternType), QVariant(c.second));
    }
    // A missing index is not treated like a bad one: it gives the pattern of index 0 instead of
    // Leopard.
    ParameterMap missing;
    filter.fixUpParameters(missing, "Fur");
    EXPECT_EQ(missing.value(PatternType), QVariant(OriginalImage));
}

TEST(AnimalFurFilter, OlderSettingCarriesItsValuesOver) {
    const ParameterMap map = animalFurImportOlder(
        test::settingParam(OldLength, scaled(12, ScaledValue::kFixed)) + test::settingParam(OldTile, "1") +
            test::settingParam(OldDirection, "30") + test::settingParam(OldInclination, "60") +
            test::settingParam(OldBrightness, "140") + test::settingParam(OldSharpness, "-5") +
            test::settingParam(OldColor, "RGB: 10 20 30 ") + test::settingParam(keys::RandomSeed, "77"),
        ParameterMap{{keys::RandomSeed, 0}}); // a common key, so it is read
    EXPECT_EQ(map.value(HairLength).toString(), scaled(12, ScaledValue::kFixed));
    EXPECT_EQ(map.value(SeamlessTile), QVariant(true));
    // Direction and inclination pass through as they are, while brightness 140 is cut to 100 and
    // sharpness -5 is raised to 0.
    EXPECT_EQ(map.value(Lighting).toString(), "30.000000 60.000000 100.000000 0.000000 RGB: 10 20 30 ");
    // The 77 replaces the 0 the map started with under the common key, and the fix-up carries it
    // over to the effect's own key.
    EXPECT_EQ(parameterInt(map, RandomSeed), 77);
    // The older keys stay until pruning.
    EXPECT_TRUE(map.contains(OldLength));
    EXPECT_TRUE(map.contains(OldColor));
}

TEST(AnimalFurFilter, OlderSettingWithoutValuesGetsDefinedOnes) {
    const ParameterMap map = animalFurImportOlder(QString());
    // Missing length: an empty text, which reads as 50 percent.
    EXPECT_EQ(map.value(HairLength), QVariant(QString()));
    EXPECT_NEAR(hairLengthPixels(map, Rect(0, 0, 300, 400), 1.0), 25.0, 1e-5);
    EXPECT_EQ(map.value(SeamlessTile), QVariant(false));
    // The lighting defaults for the light, and the light grey of an unreadable colour.
    EXPECT_EQ(map.value(Lighting).toString(), "135.000000 45.000000 80.000000 50.000000 RGB: 192 192 192 ");
    EXPECT_EQ(map.value(RandomSeed), QVariant(SeedOfOlderSettings));
}

TEST(AnimalFurFilter, UnreadableSeedGetsTheDefinedSeed) {
    AnimalFurFilter filter;
    ParameterMap map;
    map.insert(keys::RandomSeed, QStringLiteral("not a number"));
    filter.fixUpParameters(map, "Fur");
    EXPECT_EQ(map.value(RandomSeed), QVariant(SeedOfOlderSettings));

    // Here no setting element has been read, and that matters: the same fix-up gives a white
    // light, while after reading an empty element it gives the light grey 192.
    ParameterMap bare;
    filter.fixUpParameters(bare, "Fur");
    // No lighting keys at all: the light's own defaults.
    EXPECT_EQ(bare.value(Lighting).toString(), "135.000000 45.000000 80.000000 50.000000 RGB: 255 255 255 ");
    EXPECT_EQ(bare.value(RandomSeed), QVariant(SeedOfOlderSettings));
}
