/*
 * Checks the registered effects against a hand-written table and tests how the umbrella filter
 * passes their answers on. A global environment first names the application, redirects its
 * settings and registers the effects; each test then creates an umbrella with createFilter(0) and
 * questions it or the effects it holds. The table test walks through identity, order, names,
 * pipelines, tiles and output layer for each row. The tests share the process-wide registry and
 * the stored settings, so the one that adds an effect has to remove it again.
 */
#include "effects/EffectFilters.h"
#include "effects/frame/EffectFilter.h"
#include "effects/wood/WoodFilter.h"
#include "filter/EffectFilterFactory.h"
#include "filter/FilterFactory.h"
#include "filter/LustraneFilter.h"
#include "filter/ParameterKeys.h"
#include "filter/ParameterRegistry.h"

#include <QCoreApplication>
#include <QSettings>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace lustrane;

namespace {
// googletest calls SetUp once before the first test of the executable, so what it registers is
// there for tests in other files of the same program too.
class EffectsEnvironment : public ::testing::Environment {
public:
    void SetUp() override {
        // A QSettings object made without arguments finds its storage by these two names, so they
        // have to be set before the first one is created.
        QCoreApplication::setOrganizationName(QStringLiteral("LustraneTest"));
        QCoreApplication::setApplicationName(QStringLiteral("effects-tests"));
        // Where native settings are files, this moves them into the temporary directory. It
        // affects only QSettings objects created afterwards.
        QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, m_dir.path());
        // Has to come before createFilter, because the umbrella takes its effects from this
        // registry.
        registerEffectFilters();
        // Every effect's parameters in the registry, as the application's start-up leaves them:
        // size factors and ranges are read from there.
        createFilter(0);
    }

private:
    // A member, so that the directory lasts as long as the environment; its destructor deletes the
    // directory with the settings in it.
    QTemporaryDir m_dir;
};
// The call runs during static initialization, before main, and googletest takes ownership of the
// object. The variable exists just to make that call happen, which is why it may stay unused.
[[maybe_unused]] ::testing::Environment* const environment =
    ::testing::AddGlobalTestEnvironment(new EffectsEnvironment);

// What an effect says about needing a shape: Required matches requiresShape, Better matches
// worksBetterWithShape, and with None both are false. One value per row means that the two are
// never expected together.
enum Shape { None, Better, Required };

// The expected answers of one effect; the table test compares each field with the registry, the
// umbrella or the effect itself.
struct Row {
    // Counts from 1, while the registry index and the identity's order count from 0: Fire has 8
    // here and sits at registry[7].
    int built;
    const char* code;
    // The name used for looking an effect up; it can differ from the one shown to the user, as
    // with "SnowDrift" and "Snow".
    const char* shortName;
    const char* displayName;
    Shape shape;
    bool cmyk;
    int layerMode; // the fixed answer, or the answer for an empty map
    // Position, counted from 1, when the effects are sorted by code. Upper case sorts before lower
    // case, so "luLi" comes first although it is built as number 22.
    int mapPlace;
};

// Building order, with each effect's place in code order.
const Row kRows[] = {
    {1, "lubL", "Backlight", "Backlight", Required, true, 1, 2},
    {2, "lubV", "Bevel", "Bevel", Better, true, 1, 4},
    {3, "lucR", "Chrome", "Chrome", Better, true, 1, 8},
    {4, "lucO", "Corona", "Corona", Better, true, 1, 7},
    {5, "ludR", "Drip", "Drip", Better, true, 4, 9},
    {6, "lueL", "Electrify", "Electrify", Required, true, 4, 10},
    {7, "lueX", "Extrude", "Extrude", Required, true, 4, 11},
    {8, "lufI", "Fire", "Fire", Better, true, 1, 12},
    {9, "lugS", "Glass", "Glass", Better, true, 4, 15},
    {10, "lugL", "Glow", "Glow", Better, true, 1, 14},
    {11, "luiC", "Icicles", "Icicles", Better, true, 4, 16},
    {12, "lumT", "MotionTrail", "Motion Trail", Required, true, 4, 19},
    {13, "lurU", "Rust", "Rust", None, true, 1, 22},
    {14, "lusH", "Shadow", "Shadow", Required, true, 2, 24},
    {15, "lusM", "Smoke", "Smoke", Better, true, 1, 26},
    {16, "lusD", "SnowDrift", "Snow", Better, true, 4, 23},
    {17, "lufU", "Fur", "Animal Fur", None, true, 4, 13},
    {18, "lubW", "BrickWall", "Brick Wall", None, true, 1, 5},
    {19, "lubM", "BrushedMetal", "Brushed Metal", None, true, 1, 3},
    {20, "lucL", "Clouds", "Clouds", None, true, 4, 6},
    {21, "lumE", "DiamondPlate", "Diamond Plate", None, true, 1, 18},
    {22, "luLi", "Lightning", "Lightning", None, true, 1, 1},
    {23, "lumA", "Marble", "Marble", None, true, 1, 17},
    {24, "lurS", "ReptileSkin", "Reptile Skin", None, true, 4, 21},
    {25, "lurI", "Ripples", "Ripples", None, true, 4, 20},
    {26, "lusQ", "Squint", "Squint", None, true, 4, 27},
    {27, "lusW", "StoneWall", "Stone Wall", None, true, 1, 29},
    {28, "lusT", "Super Star", "Star", None, true, 1, 28},
    {29, "lusL", "Swirl", "Swirl", None, true, 4, 25},
    {30, "lutN", "TextureNoise", "Texture Noise", None, false, 4, 30},
    {31, "luwD", "WaterDrops", "Water Drops", None, true, 4, 31},
    {32, "luwE", "Weave", "Weave", None, true, 4, 32},
    {33, "luwO", "Wood", "Wood", None, true, 1, 33},
};

// Turns a code held as ordinary text into its number. The copy adds the terminating zero that a
// four-character literal would have; text must hold at least four characters.
std::int32_t codeOf(const char* text) {
    const char chars[5] = {text[0], text[1], text[2], text[3], 0};
    return fourCC(chars);
}

// Stores the preference the umbrella consults for its output layer. The value stays in the
// settings after the call, so a test that depends on it has to set it first.
void setOutputLayerPreference(int value) {
    QSettings settings;
    settings.beginGroup("FilterDialog");
    settings.setValue("Output On New Layer", value);
}
} // namespace

TEST(EffectFilters, TableOfAllThirtyThree) {
    auto umbrella = std::static_pointer_cast<LustraneFilter>(createFilter(0));
    ASSERT_TRUE(umbrella);
    ASSERT_EQ(umbrella->effects().size(), 33);
    const QList<std::int32_t> mapOrder = umbrella->effects().keys();
    const std::vector<EffectIdentity> registry = registeredEffects();
    // An ASSERT rather than an EXPECT, since the loop indexes the registry with the row numbers
    // and must not run past its end.
    ASSERT_EQ(registry.size(), 33u);
    QStringList shortNames;
    for (const Row& row : kRows) {
        const std::int32_t code = codeOf(row.code);
        SCOPED_TRACE(row.code);
        const EffectIdentity& identity = registry[row.built - 1];
        EXPECT_EQ(identity.code, code);
        EXPECT_EQ(identity.order, row.built - 1);
        EXPECT_STREQ(identity.displayName, row.displayName);
        // Stops the test here if the code is unknown, because the next line dereferences the
        // result.
        ASSERT_TRUE(registeredEffect(code));
        EXPECT_EQ(registeredEffect(code)->order, identity.order);
        // indexOf returns -1 for a missing code, which becomes 0 here and so matches no row.
        EXPECT_EQ(mapOrder.indexOf(code) + 1, row.mapPlace);
        std::shared_ptr<Filter> effect = umbrella->effectFilter(code);
        ASSERT_TRUE(effect);
        // An effect gets its own parameters with its render, never before.
        const auto* frameEffect = dynamic_cast<const EffectFilter*>(effect.get());
        // The cast gives null for a filter that is not an EffectFilter, and the parameter table
        // could not be read then.
        ASSERT_TRUE(frameEffect);
        EXPECT_EQ(identity.renders, frameEffect->parameterTable().count > 0);
        EXPECT_EQ(effect->shortName(), row.shortName);
        EXPECT_EQ(umbrella->effectShortName(code), row.shortName);
        // The way back from the name to the code, so two effects with the same short name could
        // not both pass.
        EXPECT_EQ(umbrella->effectCodeForShortName(row.shortName), code);
        EXPECT_EQ(umbrella->effectDisplayName(code), row.displayName);
        EXPECT_EQ(effect->requiresShape(), row.shape == Required);
        EXPECT_EQ(effect->worksBetterWithShape(), row.shape == Better);
        EXPECT_EQ(effect->supportsCMYK(), row.cmyk);
        // From the second row on, the stored preference is the 1 left by the row before. The
        // expected value is still the effect's own, so an effect must not take the preference into
        // account; that is the umbrella's part.
        EXPECT_EQ(effect->outputLayerMode(code, ParameterMap()), row.layerMode);
        EXPECT_EQ(effect->effectCount(), 1);
        EXPECT_TRUE(effect->pluginIdentifier().isEmpty());
        EXPECT_TRUE(effect->legacySettingsFolders(row.shortName).isEmpty());
        EXPECT_EQ(effect->shortNames(), QStringList{row.shortName});
        EXPECT_EQ(effect->previewZoomMode(), 3);
        // Pipelines are the filter's own members, owned by it, with no stages yet.
        ASSERT_TRUE(effect->renderPipeline8());
        ASSERT_TRUE(effect->renderPipeline16());
        EXPECT_EQ(effect->renderPipeline8()->filter(), effect.get());
        EXPECT_EQ(effect->renderPipeline16()->filter(), effect.get());
        EXPECT_TRUE(effect->renderPipeline8()->stages().empty());
        // Only an effect that renders builds stages, at its defaults.
        ParameterMap defaults;
        // Collects the defaults from the registry, which createFilter filled in the environment's
        // SetUp.
        for (std::int32_t key : parameterKeysOfEffect(code))
            defaults.insert(key, parameterDefault(key));
        // Comes after the loop because FilterMode is one of the effect's saved keys: the loop may
        // have put its registered default there, and the effect's own code has to win.
        defaults.insert(keys::FilterMode, code);
        effect->renderPipeline8()->buildStages(defaults);
        EXPECT_EQ(!effect->renderPipeline8()->stages().empty(), identity.renders);
        effect->renderPipeline8()->clearStages();
        // Tiles cover the area once, whatever edge the effect's pipeline chooses.
        long long tiled = 0;
        for (const Rect& tile :
             effect->renderPipeline8()->tileRects(Rect(0, 0, 2500, 1000), ParameterMap())) {
            // Needed beside the area sum: a tile reaching outside could otherwise make up for a
            // gap inside.
            EXPECT_TRUE(tile.isInside(Rect(0, 0, 2500, 1000)));
            // Widens to long long before multiplying, so the product is not computed in int.
            tiled += static_cast<long long>(tile.width()) * tile.height();
        }
        // Overlapping tiles would make the sum larger than 2,500,000 and gaps would make it
        // smaller.
        EXPECT_EQ(tiled, 2500LL * 1000LL);
        // Every effect answers for the common keys and starts as the factory default.
        for (std::int32_t key :
             {keys::FilterMode, keys::ScalingMode, keys::SettingModified, keys::UserSetting})
            EXPECT_TRUE(isSavedParameter(key, code));
        EXPECT_EQ(umbrella->settingName(code), "Factory Default");
        EXPECT_TRUE(umbrella->category(code).isEmpty());
        EXPECT_FALSE(umbrella->isModified(code));
        EXPECT_FALSE(umbrella->isUserSetting(code));
        // The umbrella passes the effect's own answer on only when a layer of its own is preferred.
        setOutputLayerPreference(2);
        EXPECT_EQ(umbrella->outputLayerMode(code, ParameterMap()), row.layerMode);
        // With this preference the answer is 4 for each effect. Fire, whose own answer is 1, gives
        // 1 under the preference 2 and 4 here.
        setOutputLayerPreference(1);
        EXPECT_EQ(umbrella->outputLayerMode(code, ParameterMap()), 4);
    }
    // Rebuilds the list of names in code order to show that shortNames follows the map and not the
    // order of building.
    for (std::int32_t code : mapOrder)
        shortNames << umbrella->effectShortName(code);
    EXPECT_EQ(umbrella->shortNames(), shortNames);
    EXPECT_EQ(umbrella->shortNames().first(), "Lightning");
    EXPECT_EQ(umbrella->shortNames().last(), "Wood");
}

// A new effect needs nothing but its registration to take its place in the umbrella.
TEST(EffectFilters, ARegistrationAloneAddsAnEffect) {
    // Inherits a complete filter from WoodFilter and changes the short name alone, so the test
    // needs no effect of its own.
    class Extra : public WoodFilter {
    public:
        QString shortName() const override { return QStringLiteral("Extra"); }
    };
    // The built-in effects have the orders 0 to 32, so 33 puts this one at the end of the
    // registry.
    const EffectIdentity extra{fourCC("luXX"), "Extra", 33, false};
    // Removes the effect when the test ends, also when an ASSERT returns early. Left in the
    // registry, it would upset tests that expect 33 effects.
    struct Unregister {
        std::int32_t code;
        // On a normal run the test has already unregistered the code by now, so
        // unregisterEffectFilter has to accept a code that is no longer there.
        ~Unregister() { unregisterEffectFilter(code); }
    } unregister{extra.code};
    registerEffectFilter(extra, [] { return std::shared_ptr<Filter>(std::make_shared<Extra>()); });

    EXPECT_EQ(registeredEffects().size(), 34u);
    EXPECT_EQ(registeredEffects().back().code, extra.code);
    // Created after the registration, since this test expects the new effect in an umbrella built
    // from the registry as it is now.
    auto umbrella = std::static_pointer_cast<LustraneFilter>(createFilter(0));
    ASSERT_TRUE(umbrella);
    EXPECT_EQ(umbrella->effects().size(), 34);
    EXPECT_EQ(umbrella->effectCount(), 34);
    EXPECT_EQ(umbrella->effectDisplayName(extra.code), "Extra");
    EXPECT_EQ(umbrella->effectCodeForShortName("Extra"), extra.code);

    unregisterEffectFilter(extra.code);
    EXPECT_FALSE(registeredEffect(extra.code));
    EXPECT_FALSE(effectFilterCreator(extra.code));
    // A new umbrella again, which shows that the removal reaches the next one created.
    EXPECT_EQ(std::static_pointer_cast<LustraneFilter>(createFilter(0))->effects().size(), 33);
}

// Three effects choose their output layer by a parameter. Corona goes from 1 to 2 when COfo is
// true, Glow gives 2 for GLoo alone, and Shadow goes from 2 to 4 when PSrs is true. Missing or
// unsuitable values give the same answer as the ordinary case.
TEST(EffectFilters, ParameterRulesOfCoronaGlowAndShadow) {
    auto umbrella = std::static_pointer_cast<LustraneFilter>(createFilter(0));
    struct Case {
        const char* effect;
        const char* key;
        QVariant value;
        int expected;
    } cases[] = {
        {"lucO", "COfo", true, 2},           {"lucO", "COfo", false, 1},
        {"lucO", "COfo", QVariant(), 1},     {"lugL", "GLty", fourCC("GLoo"), 2},
        {"lugL", "GLty", fourCC("GLio"), 1}, {"lugL", "GLty", fourCC("GLbo"), 1},
        {"lugL", "GLty", QString("x"), 1},   {"lusH", "PSrs", true, 4},
        {"lusH", "PSrs", false, 2},          {"lusH", "PSrs", QVariant(), 2},
    };
    for (const Case& c : cases) {
        ParameterMap map;
        // An invalid QVariant in the table stands for a key that is absent, so the map stays empty
        // for those cases.
        if (c.value.isValid())
            map.insert(codeOf(c.key), c.value);
        const std::int32_t code = codeOf(c.effect);
        // Asks the effect and not the umbrella, whose answer would depend on the stored
        // preference.
        EXPECT_EQ(umbrella->effectFilter(code)->outputLayerMode(code, map), c.expected)
            << c.effect << " " << c.key;
    }
}

TEST(EffectFilters, BaseReaderAndEmptyFixUpForNow) {
    auto umbrella = std::static_pointer_cast<LustraneFilter>(createFilter(0));
    ParameterMap map;
    // Fills in the defaults first, so the setting below is read over a complete map.
    umbrella->setDefaultParameters(map);
    QString log;
    // The key is written as an unsigned number, so a code with its top bit set would not appear
    // with a minus sign.
    const QString xml = QString("<setting vtxml_version=\"1\"><param keyid=\"%1\">7</param></setting>")
                            .arg(static_cast<quint32>(keys::RandomSeed));
    EXPECT_TRUE(umbrella->readSettingElement(xml, "Clouds", map, log));
    // Compared as a QVariant with the integer 7, so the text from the element must have been
    // converted to a value.
    EXPECT_EQ(map.value(keys::RandomSeed), QVariant(7));
    EXPECT_TRUE(log.isEmpty());
    ParameterMap before = map;
    // "lucL" is the code of Clouds, the effect whose setting was just read; its fix-up must leave
    // the map as it was.
    umbrella->effectFilter(codeOf("lucL"))->fixUpParameters(map, "Clouds");
    EXPECT_EQ(map, before);
}
