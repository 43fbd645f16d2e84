/*
 * Checks that settings stored under older parameter keys are turned into the current ones, for
 * each registered effect. One test holds every row of the effects' older-key tables against the
 * parameter table the row writes into. The next builds a setting out of those rows, imports it and
 * reads each result back, and the last sends the lights of the factory presets through the same
 * import. An import starts from a map of defaults, reads the setting into it and then calls
 * fixUpParameters; values are looked at only after both steps.
 */
#include "effects/frame/OlderKeys.h"
#include "effects/animalfur/AnimalFurFilter.h"
#include "effects/animalfur/patterns/AnimalFurParameterKeys.h"
#include "effects/frame/CompoundValueText.h"
#include "effects/frame/EffectFilter.h"
#include "filter/EffectFilterFactory.h"
#include "filter/FilterFactory.h"
#include "filter/LustraneFilter.h"
#include "filter/values/BevelCurve.h"
#include "filter/values/ColorGradient.h"
#include "filter/values/FourCC.h"
#include "renderkit/reflection/ReflectionMapValue.h"
#include "renderkit/shading/LightingValue.h"
#include "renderkit/values/DistanceDirectionValue.h"
#include "renderkit/values/LayerFillValue.h"
#include "tests/effects/EffectFilterTestSupport.h"

#include <QDir>
#include <QFile>

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

using namespace lustrane;

namespace {

// Takes the key's bytes from the highest down, with shifts of 24, 16, 8 and 0, so 0x53687270 reads
// as "Shrp" in a failure message. The unsigned cast keeps a negative key from shifting in sign
// bits.
std::string keyName(std::int32_t key) {
    std::string name(4, ' ');
    for (int i = 0; i < 4; ++i)
        name[i] = static_cast<char>((static_cast<std::uint32_t>(key) >> (24 - 8 * i)) & 0xff);
    return name;
}

// The cast is unchecked: it relies on filter code 0 being the LustraneFilter that holds the
// effects.
std::shared_ptr<LustraneFilter> olderKeysUmbrella() {
    return std::static_pointer_cast<LustraneFilter>(createFilter(0));
}

// Gives null when the filter under the code is not an EffectFilter. The raw pointer owns nothing,
// so the tests keep the umbrella filter in a local for as long as they use it.
const EffectFilter* effectOf(const LustraneFilter& lustrane, std::int32_t code) {
    return dynamic_cast<const EffectFilter*>(lustrane.effectFilter(code).get());
}

// The map an import starts from: the effect's keys at their defaults, and the common seed.
ParameterMap startingMap(std::int32_t code) {
    ParameterMap map;
    for (std::int32_t key : parameterKeysOfEffect(code))
        map.insert(key, parameterDefault(key));
    // Inserted after the defaults, so the seed is 0 even where the effect's own keys include it.
    map.insert(keys::RandomSeed, 0);
    return map;
}

// Writes the older keys as a setting, reads that over the effect's defaults and lets the fix-up
// convert them. A read that fails is reported with its log, but the map is still fixed up and
// returned, so the caller's checks run as well.
ParameterMap olderKeysImportOlder(const EffectFilter& filter, std::int32_t code,
                                  const QMap<std::int32_t, QString>& params) {
    ParameterMap map = startingMap(code);
    QString setting = QStringLiteral("<setting>");
    // QMap runs through its keys in ascending order, so the setting's text does not depend on the
    // order in which a test inserted them.
    for (auto it = params.constBegin(); it != params.constEnd(); ++it)
        setting += test::settingParam(it.key(), it.value());
    setting += QStringLiteral("</setting>");
    QString log;
    EXPECT_TRUE(filter.readSettingElement(setting, filter.shortName(), map, log)) << qPrintable(log);
    filter.fixUpParameters(map, filter.shortName());
    return map;
}

// The parameter kind that a value rebuilt from several older keys must have. The first test deals
// with renames, scaling, indices and reflection maps before it asks here, so Text answers only for
// a conversion that has no case of its own.
ParameterKind kindOfUpgrade(OlderConversion conversion) {
    switch (conversion) {
    case OlderConversion::Lighting:
        return ParameterKind::Lighting;
    case OlderConversion::Bevel:
        return ParameterKind::BevelCurve;
    case OlderConversion::Gradient:
        return ParameterKind::Gradient;
    case OlderConversion::LayerFill:
        return ParameterKind::LayerFill;
    case OlderConversion::DistanceDirection:
        return ParameterKind::DistanceDirection;
    default:
        return ParameterKind::Text;
    }
}

// The text an older setting holds for a renamed key of the type, and what it reads back as.
struct StoredSample {
    QString text;
    QVariant value;
};
// Text and value are two forms of one sample: the first test value goes into the setting, the
// second is what the import must yield. An unseeded key is stored like an integer and differs only
// in when it is read.
StoredSample sampleOf(OlderStored stored) {
    switch (stored) {
    case OlderStored::Flag:
        return {QStringLiteral("1"), true};
    case OlderStored::Integer:
    case OlderStored::Unseeded:
        return {QStringLiteral("7"), 7};
    case OlderStored::Number:
        return {QStringLiteral("12.5"), 12.5};
    case OlderStored::Text:
        return {QStringLiteral("RGB: 10 20 30 "), QStringLiteral("RGB: 10 20 30 ")};
    }
    // Reached only by a value outside the enumeration; the sample then has no text and an invalid
    // value.
    return {};
}

} // namespace

// Looks at the tables alone and imports nothing. A row whose new key is missing from its own
// effect's parameter table ends the test at once, because the checks after it read the target's
// kind.
TEST(OlderKeys, EveryRowWritesAKeyOfItsOwnEffectInTheRightForm) {
    const auto lustrane = olderKeysUmbrella();
    int rows = 0;
    for (const EffectIdentity& id : registeredEffects()) {
        const EffectFilter* filter = effectOf(*lustrane, id.code);
        ASSERT_NE(filter, nullptr) << id.displayName;
        for (const OlderKey& row : filter->olderKeyTable()) {
            SCOPED_TRACE(std::string(id.displayName) + " " + keyName(row.newKey));
            ++rows;
            const ParameterSpec* target = filter->parameterTable().find(row.newKey);
            ASSERT_NE(target, nullptr);
            switch (row.conversion) {
            case OlderConversion::Rename:
            case OlderConversion::RenameWhenPresent:
                // A renamed key that is also a current one would lose the setting's own value.
                EXPECT_EQ(filter->parameterTable().find(row.oldKey), nullptr);
                break;
            // Scaling and index conversion rewrite a value in place, so such a row names the same
            // key as old and new.
            case OlderConversion::Scale:
                EXPECT_EQ(row.oldKey, row.newKey);
                break;
            case OlderConversion::IndexToChoice:
                EXPECT_EQ(row.oldKey, row.newKey);
                EXPECT_EQ(target->kind, ParameterKind::Choice);
                break;
            case OlderConversion::ReflectionMap:
                // A reflection row lists its source keys in this structure, which the import test
                // below reads without checking it again.
                ASSERT_NE(row.reflection, nullptr);
                EXPECT_EQ(target->kind, ParameterKind::Text);
                break;
            default:
                EXPECT_EQ(target->kind, kindOfUpgrade(row.conversion));
                break;
            }
        }
    }
    // Without this, tables that were all empty would pass, as the loop would have checked nothing.
    EXPECT_GT(rows, 0);
}

// One older setting per effect, holding every older key its rows name, and each row's
// result checked by a plain reading of what the older key meant.
TEST(OlderKeys, OneOlderSettingPerEffectConvertsEveryRow) {
    const auto lustrane = olderKeysUmbrella();
    const QString beach = QStringLiteral("Nature - Beach.jpg");
    for (const EffectIdentity& id : registeredEffects()) {
        SCOPED_TRACE(id.displayName);
        const EffectFilter* filter = effectOf(*lustrane, id.code);
        ASSERT_NE(filter, nullptr);
        // Kept apart from the imported map, because whether an unseeded key is converted depends
        // on what the map held before the import.
        const ParameterMap start = startingMap(id.code);
        // Rows that share an older key insert it again, and the later text replaces the earlier
        // one.
        QMap<std::int32_t, QString> params;
        for (const OlderKey& row : filter->olderKeyTable()) {
            switch (row.conversion) {
            case OlderConversion::Rename:
            case OlderConversion::RenameWhenPresent:
                params.insert(row.oldKey, sampleOf(row.stored).text);
                break;
            case OlderConversion::Scale:
                params.insert(row.oldKey, QStringLiteral("41"));
                break;
            case OlderConversion::IndexToChoice:
                params.insert(row.oldKey, QStringLiteral("2"));
                break;
            case OlderConversion::Lighting: // 'Shrp' left out
                params.insert(fourCC("Drct"), QStringLiteral("200"));
                params.insert(fourCC("INcl"), QStringLiteral("30"));
                params.insert(fourCC("Brgh"), QStringLiteral("60"));
                params.insert(fourCC("Clr "), QStringLiteral("RGB: 255 0 0 "));
                break;
            case OlderConversion::Bevel:
                params.insert(fourCC("BEct"), QString::number(bevel::BuiltIn));
                params.insert(fourCC("BEbt"), QString::number(bevel::RoundedPeak));
                break;
            case OlderConversion::Gradient:
                params.insert(fourCC("GRsm"), QStringLiteral("0.5"));
                break;
            case OlderConversion::LayerFill:
                // Only the mode and the first colour are stored. The three components differ, so a
                // mix-up of their order would show in the check of the last one.
                params.insert(fourCC("Fl  "), QString::number(LayerFillValue::kMode1));
                params.insert(fourCC("FlCl"), QStringLiteral("RGB: 1 2 3 "));
                break;
            case OlderConversion::DistanceDirection:
                params.insert(fourCC("EXdr"), QStringLiteral("90"));
                params.insert(fourCC("EXdk"), QStringLiteral("20 1179869540"));
                break;
            case OlderConversion::ReflectionMap:
                params.insert(row.reflection->enabled, QStringLiteral("1"));
                params.insert(row.reflection->file, beach);
                params.insert(row.reflection->strength, QStringLiteral("40"));
                break;
            }
        }
        // All rows of an effect go through one import, so a conversion that spoiled the result of
        // another would be noticed.
        const ParameterMap map = olderKeysImportOlder(*filter, id.code, params);
        for (const OlderKey& row : filter->olderKeyTable()) {
            SCOPED_TRACE(keyName(row.newKey));
            const QVariant value = map.value(row.newKey);
            switch (row.conversion) {
            case OlderConversion::Rename:
            case OlderConversion::RenameWhenPresent:
                // An unseeded key is read only when the starting map holds it.
                if (row.stored == OlderStored::Unseeded && !start.contains(row.oldKey))
                    EXPECT_FALSE(value.isValid());
                else
                    EXPECT_EQ(value, sampleOf(row.stored).value);
                break;
            case OlderConversion::Scale:
                // The product is cut towards zero, not rounded: a factor of 0.5 would turn 41 into
                // 20.5 and then into 20.
                EXPECT_EQ(value.toInt(), static_cast<int>(41 * row.factor));
                break;
            case OlderConversion::IndexToChoice:
                // The stored 2 is a position in the choice list; the import must replace it with
                // the code the list gives for that position.
                EXPECT_EQ(value.toInt(), filter->parameterTable().find(row.newKey)->choiceList.code(2));
                break;
            case OlderConversion::Lighting: {
                const LightingValue light(value.toString());
                EXPECT_DOUBLE_EQ(light.direction, 200.0);
                EXPECT_DOUBLE_EQ(light.inclination, 30.0);
                EXPECT_DOUBLE_EQ(light.brightness, 60.0);
                EXPECT_DOUBLE_EQ(light.highlightSize, 50.0); // not stored: the lighting default
                EXPECT_DOUBLE_EQ(light.color.colorSamples()[0], 255.0);
                EXPECT_DOUBLE_EQ(light.color.colorSamples()[1], 0.0);
                break;
            }
            case OlderConversion::Bevel: {
                BevelCurveRecord profile;
                profile.fromString(value.toString());
                EXPECT_EQ(profile.curveKind, bevel::BuiltIn);
                EXPECT_EQ(profile.builtInProfile, bevel::RoundedPeak);
                break;
            }
            case OlderConversion::Gradient: {
                ColorGradientRecord gradient;
                gradient.fromString(value.toString());
                // The stored fraction 0.5 becomes a whole number on a scale of 65536: 0.5 × 65536
                // = 32768.
                EXPECT_EQ(gradient.smoothness, 32768);
                break;
            }
            case OlderConversion::LayerFill: {
                const LayerFillValue fill = layerFillFromString(value.toString(), true);
                EXPECT_EQ(fill.fillMode, LayerFillValue::kMode1);
                EXPECT_EQ(fill.firstColor.components[2], 3);
                break;
            }
            case OlderConversion::DistanceDirection: {
                const DistanceDirectionValue towards = distanceDirectionFromString(value.toString());
                EXPECT_DOUBLE_EQ(towards.direction, 90.0);
                EXPECT_DOUBLE_EQ(towards.distance.value, 20.0);
                break;
            }
            case OlderConversion::ReflectionMap: {
                const ReflectionMapValue reflection(value.toString());
                EXPECT_EQ(reflection.mode, ReflectionMapValue::kModeFromFile);
                EXPECT_EQ(reflection.fileName, beach);
                // The row's factor brings the older strength to the current scale; with a factor
                // of 1 the stored 40 stays 40.
                EXPECT_DOUBLE_EQ(reflection.strength, 40.0 * row.reflection->strengthFactor);
                // The row's case above stores no factory flag, so the value expected is the seed
                // the row carries.
                EXPECT_EQ(reflection.factory, row.reflection->factorySeed);
                break;
            }
            }
        }
    }
}

namespace {

// The filter pointer is borrowed from the umbrella filter and must not outlive it.
struct LitEffect {
    const EffectFilter* filter;
    std::int32_t code;
    std::int32_t lightingKey;
};

// Every effect whose older settings kept the light as separate keys.
std::vector<LitEffect> litEffects(const LustraneFilter& lustrane) {
    std::vector<LitEffect> lit;
    for (const EffectIdentity& id : registeredEffects()) {
        const EffectFilter* filter = effectOf(lustrane, id.code);
        for (const OlderKey& row : filter->olderKeyTable())
            if (row.conversion == OlderConversion::Lighting)
                lit.push_back({filter, id.code, row.newKey});
        // Animal Fur is added by its code and its own lighting key, not through a row of its
        // older-key table.
        if (id.code == AnimalFurFilter::kCode)
            lit.push_back({filter, id.code, animalfur::Lighting});
    }
    return lit;
}

// A file that cannot be opened gives an empty string and no failure of its own.
QString readText(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
}

} // namespace

// Each factory preset's light, written as the older keys, comes back as it was; and with one
// of the keys left out, that part is the lighting default and never 0.
TEST(OlderLightKeys, EveryFactoryLightSurvivesAndAMissingKeyTakesTheDefault) {
    const auto lustrane = olderKeysUmbrella();
    const std::vector<LitEffect> lit = litEffects(*lustrane);
    ASSERT_GE(lit.size(), 10u);
    LightingValue defaults;
    defaults.setDefaults();
    // The macro is joined to the path as a literal, so the build must define it as a quoted
    // string.
    const QDir folder(QStringLiteral(LUSTRANE_SOURCE_DIR "/resources/Presets"));
    int presets = 0;
    for (const LitEffect& effect : lit) {
        const QString displayName = QString::fromLatin1(registeredEffect(effect.code)->displayName);
        // The two underscores end the effect's name, so an effect whose name merely begins with
        // the same words does not lend its presets to this one.
        for (const QString& name : folder.entryList({displayName + QStringLiteral("__*.f1s")}, QDir::Files)) {
            SCOPED_TRACE(name.toStdString());
            ++presets;
            ParameterMap preset = startingMap(effect.code);
            QString log;
            // The qualified name calls Filter's reader directly, without virtual dispatch, on the
            // umbrella filter.
            ASSERT_TRUE(
                lustrane->Filter::readSettingElement(readText(folder.filePath(name)), QString(), preset, log))
                << qPrintable(log);
            const LightingValue light(preset.value(effect.lightingKey).toString());
            const double* rgb = light.color.colorSamples();
            // Six decimals change a number by at most 0.0000005, which is why the checks below
            // allow 1e-6. The colour samples are written with six significant digits, enough for
            // whole numbers from 0 to 255, and are compared exactly.
            const QMap<std::int32_t, QString> older = {
                {fourCC("Drct"), QString::number(light.direction, 'f', 6)},
                {fourCC("INcl"), QString::number(light.inclination, 'f', 6)},
                {fourCC("Brgh"), QString::number(light.brightness, 'f', 6)},
                {fourCC("Shrp"), QString::number(light.highlightSize, 'f', 6)},
                {fourCC("Clr "), QStringLiteral("RGB: %1 %2 %3 ").arg(rgb[0]).arg(rgb[1]).arg(rgb[2])},
            };
            // Works on a copy, so each call starts from the full set of keys and leaves out just
            // one. Passing 0 removes nothing, since no key in the set is 0, and gives the complete
            // light.
            const auto upgraded = [&](std::int32_t leftOut) {
                QMap<std::int32_t, QString> params = older;
                params.remove(leftOut);
                return LightingValue(olderKeysImportOlder(*effect.filter, effect.code, params)
                                         .value(effect.lightingKey)
                                         .toString());
            };
            const LightingValue whole = upgraded(0);
            EXPECT_NEAR(whole.direction, light.direction, 1e-6);
            EXPECT_NEAR(whole.inclination, light.inclination, 1e-6);
            EXPECT_NEAR(whole.brightness, light.brightness, 1e-6);
            EXPECT_NEAR(whole.highlightSize, light.highlightSize, 1e-6);
            for (int k = 0; k < 3; ++k)
                EXPECT_EQ(whole.color.colorSamples()[k], rgb[k]);

            EXPECT_EQ(upgraded(fourCC("Drct")).direction, defaults.direction);
            EXPECT_EQ(upgraded(fourCC("INcl")).inclination, defaults.inclination);
            EXPECT_EQ(upgraded(fourCC("Brgh")).brightness, defaults.brightness);
            // Also checks a part that was stored, to show that a missing key resets its own part
            // and not the whole light.
            const LightingValue noSize = upgraded(fourCC("Shrp"));
            EXPECT_EQ(noSize.highlightSize, defaults.highlightSize);
            EXPECT_NEAR(noSize.brightness, light.brightness, 1e-6);
        }
    }
    // Guards against a wrong folder or name pattern, with which the inner loop would never run and
    // the test would pass.
    EXPECT_GE(presets, 10);
}
