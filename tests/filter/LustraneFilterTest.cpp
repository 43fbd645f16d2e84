/*
 * Checks the filter that gathers the individual effects under one roof: their registration,
 * per-effect settings, titles, render pipelines, upgrades of old settings and user notices. A call
 * names an effect by code, by short name or through FilterMode in a parameter map, and the
 * umbrella passes it on to that effect or gives a neutral answer when there is none. The effects
 * here are fakes whose fields steer and record these calls. Tests build their own umbrella, but
 * the parameter registry, the effect creators and QSettings are shared by the whole process, so
 * changes to creators and preferences have to be undone.
 */
#include "TestSupport.h"

#include "filter/EffectFilterFactory.h"
#include "filter/FilterFactory.h"
#include "filter/LustraneFilter.h"
#include "filter/ParameterKeys.h"
#include "filter/ParameterRegistry.h"
#include "image/RenderException.h"

#include <QSettings>

#include <gtest/gtest.h>

using namespace lustrane;
using namespace lustrane::test;

namespace {
// The pointer cast is unchecked and relies on createFilter(0) giving a LustraneFilter.
std::shared_ptr<LustraneFilter> makeUmbrella() {
    return std::static_pointer_cast<LustraneFilter>(createFilter(0));
}

// Requires a code that has an effect: effectFilter gives null for others, and the result is
// dereferenced here without a check. The reference is good only while the umbrella keeps the
// effect.
FakeEffect& fakeOf(const LustraneFilter& umbrella, std::int32_t code) {
    return static_cast<FakeEffect&>(*umbrella.effectFilter(code));
}

// An invalid QVariant removes the key instead of storing something, so a test can tell "never set"
// from a stored 0. QSettings is persistent, so a value left behind would reach later tests and
// even later runs.
void setOutputLayerPreference(const QVariant& value) {
    QSettings settings;
    settings.beginGroup("FilterDialog");
    if (value.isValid())
        settings.setValue("Output On New Layer", value);
    else
        settings.remove("Output On New Layer");
}

ParameterMap withEffect(std::int32_t code) {
    ParameterMap map;
    map.insert(keys::FilterMode, code);
    return map;
}
} // namespace

// Effects are ordered by code, compared as integers. In "luLi" the upper-case L (0x4C) is below
// the lower-case letters, so this code comes first. shortNames() follows the same order, which is
// why names.at(5) and keys().at(5) belong together.
TEST(LustraneFilter, HoldsTheEffectsInCodeOrder) {
    auto umbrella = makeUmbrella();
    ASSERT_TRUE(umbrella);
    EXPECT_EQ(umbrella->effects().size(), 33);
    EXPECT_EQ(umbrella->effectCount(), 33);
    EXPECT_EQ(umbrella->effects().firstKey(), fourCC("luLi"));
    EXPECT_EQ(umbrella->effects().lastKey(), fourCC("luwO"));
    const QStringList names = umbrella->shortNames();
    ASSERT_EQ(names.size(), 33);
    EXPECT_EQ(names.first(), fakeOf(*umbrella, fourCC("luLi")).shortName());
    EXPECT_EQ(umbrella->pluginIdentifier(), QByteArray("Vantroke Lustrane 7"));
    EXPECT_EQ(umbrella->shortName(), "Lustrane");
    EXPECT_TRUE(umbrella->hasInPreviewTool());
    EXPECT_EQ(umbrella->effectDisplayName(fourCC("lusD")), "Snow");
    EXPECT_EQ(umbrella->effectDisplayName(codes::Umbrella), "Unknown");
    EXPECT_EQ(umbrella->effectCodeForShortName(names.at(5)), umbrella->effects().keys().at(5));
    EXPECT_EQ(umbrella->effectCodeForShortName("nothing"), codes::Umbrella);
    // The lookup by short name is case-sensitive. A miss gives codes::Umbrella, a code that has no
    // effect of its own.
    EXPECT_EQ(umbrella->effectCodeForShortName(names.at(5).toLower()), codes::Umbrella);
    EXPECT_FALSE(umbrella->effectFilter(codes::Umbrella));
    EXPECT_EQ(umbrella->kind(), 0);
}

// The type numbers are QVariant's ids: 1 is Bool, 2 Int, 8 Map and 10 String. notSaved is the
// expected marker, which is a separate matter from ownership: RandomSeed has no marker and is
// still not saved for a particular effect.
TEST(LustraneFilter, CommonParametersAreRegisteredAsTabled) {
    auto umbrella = makeUmbrella();
    const QString factoryDefault = "Factory Default";
    struct Case {
        std::int32_t key;
        int type;
        QVariant value;
        const char* displayName;
        bool notSaved;
    } cases[] = {
        {keys::CreateNewLayer, 2, 1, "Create New Layer", true},
        {keys::SuppressFinalRender, 1, false, "Suppress final rendering", true},
        {keys::SettingName, 10, factoryDefault, "Setting Name", true},
        {keys::SettingCategory, 10, QString(), "Setting Category", true},
        {keys::SettingDescription, 10, QString(), "Setting Description", true},
        {keys::UserSetting, 1, false, "Is a User Setting", false},
        {keys::SettingModified, 1, false, "Setting has been modified", false},
        {keys::LanguageNames, 8, QVariantMap(), "Multi-language Setting Name", true},
        {keys::LanguageCategories, 8, QVariantMap(), "Multi-language Category Name", true},
        {keys::LanguageDescriptions, 8, QVariantMap(), "Multi-language Description", true},
        {keys::RandomSeed, 2, 1, "Random Seed", false},
        {keys::FilterMode, 2, codes::BrickWall, "Filter Mode", false},
        {keys::ScalingMode, 2, codes::AdaptiveScaling, "Scaling Mode", false},
        {keys::ReflectionMap, 10, QString(), "", false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(parameterType(c.key), c.type) << c.displayName;
        EXPECT_EQ(parameterDefault(c.key), c.value) << c.displayName;
        // QVariant's comparison may convert between types, so an int 1 could pass as equal to
        // true. The type is therefore compared on its own.
        EXPECT_EQ(parameterDefault(c.key).type(), c.value.type()) << c.displayName;
        EXPECT_EQ(parameterDisplayName(c.key), c.displayName);
        EXPECT_EQ(hasNotSavedMarker(c.key), c.notSaved) << c.displayName;
    }
    for (std::int32_t code : umbrella->effects().keys()) {
        for (std::int32_t key :
             {keys::FilterMode, keys::ScalingMode, keys::SettingModified, keys::UserSetting, ownKeyOf(code)})
            EXPECT_TRUE(isSavedParameter(key, code)) << code << " " << key;
        EXPECT_FALSE(isSavedParameter(keys::RandomSeed, code));
        EXPECT_FALSE(isSavedParameter(keys::SettingName, code));
        // The key owned by luwO may be saved for luwO alone. The second operand exempts luwO
        // itself, for which the first operand is true.
        EXPECT_FALSE(isSavedParameter(ownKeyOf(fourCC("luwO")), code) && code != fourCC("luwO"));
        // Each effect's own map starts as the factory default setting.
        EXPECT_EQ(umbrella->settingName(code), factoryDefault);
        EXPECT_EQ(umbrella->category(code), "");
        EXPECT_FALSE(umbrella->isModified(code));
        EXPECT_FALSE(umbrella->isUserSetting(code));
    }
    // The effects own FilterMode, but the umbrella's code does not. The same key can thus be saved
    // for one owner and not for another.
    EXPECT_FALSE(isSavedParameter(keys::FilterMode, codes::Umbrella));
    EXPECT_TRUE(isSavedParameter(keys::RandomSeed, 0));
    EXPECT_TRUE(isSavedParameter(keys::ReflectionMap, codes::ReflectionMapOwner));
}

TEST(LustraneFilter, RepeatedCreationKeepsTheRegistrySize) {
    // The registry is one object for the whole process. This first creation fills it if no earlier
    // test has, so the counts below are a true baseline for the twenty repeats.
    makeUmbrella();
    const ParameterRegistry& registry = ParameterRegistry::instance();
    const int definitions = registry.definitions().size();
    const int markers = registry.notSavedMarkerCount();
    const int owned = registry.effectKeyCount();
    const QList<std::int32_t> keysOfBrickWall = parameterKeysOfEffect(codes::BrickWall);
    for (int i = 0; i < 20; ++i)
        makeUmbrella();
    EXPECT_EQ(registry.definitions().size(), definitions);
    EXPECT_EQ(registry.notSavedMarkerCount(), markers);
    EXPECT_EQ(registry.effectKeyCount(), owned);
    EXPECT_EQ(parameterKeysOfEffect(codes::BrickWall), keysOfBrickWall);
}

// Defaults replace the whole map instead of being merged into it, so the foreign key has to
// vanish. Equal sizes together with a match for each registered key prove that nothing is missing
// and nothing is left over.
TEST(LustraneFilter, SetDefaultsLeavesExactlyTheRegisteredKeys) {
    auto umbrella = makeUmbrella();
    ParameterMap map;
    map.insert(fourCC("ZZzz"), 5);
    umbrella->setDefaultParameters(map);
    EXPECT_FALSE(map.contains(fourCC("ZZzz")));
    const auto& definitions = ParameterRegistry::instance().definitions();
    EXPECT_EQ(map.size(), definitions.size());
    for (auto it = definitions.constBegin(); it != definitions.constEnd(); ++it)
        EXPECT_EQ(map.value(it.key()), it->defaultValue);
}

TEST(LustraneFilter, OutputLayerModeFollowsThePreference) {
    auto umbrella = makeUmbrella();
    // Differs from 4, so the cases can tell the effect's own answer from the umbrella's.
    fakeOf(*umbrella, fourCC("lucO")).layerMode = 2;
    struct Case {
        QVariant preference;
        std::int32_t code;
        int expected;
    } cases[] = {
        {QVariant(), fourCC("lucO"), 4}, {0, fourCC("lucO"), 4},
        {1, fourCC("lucO"), 4},          {2, fourCC("lucO"), 2},
        {2, codes::Umbrella, 4},         {2, 0, 4},
        {2, fourCC("zzzz"), 4},          {QString("2"), fourCC("lucO"), 2},
    };
    for (const Case& c : cases) {
        // The umbrella was built before the loop, so the preference has to be read on each call.
        setOutputLayerPreference(c.preference);
        EXPECT_EQ(umbrella->outputLayerMode(c.code, ParameterMap()), c.expected)
            << c.preference.toString().toStdString() << " " << c.code;
    }
    // Removes the stored preference so that it does not outlast this test.
    setOutputLayerPreference(QVariant());
}

// The title is the display name, " - ", the category, then ", " or a single space, then the
// setting name. An empty category uses the space, which gives the double space in "Corona -
// Halo"; "Sky" gives "Corona - Sky, Halo". With category and name both empty, the two spaces after
// the dash remain.
TEST(LustraneFilter, TitleOfTheCurrentEffect) {
    auto umbrella = makeUmbrella();
    const std::int32_t corona = fourCC("lucO");
    umbrella->setSettingName("Halo", corona);
    umbrella->setCategory("", corona);
    EXPECT_EQ(umbrella->title(withEffect(corona)), "Corona -  Halo");
    umbrella->setCategory("Sky", corona);
    EXPECT_EQ(umbrella->title(withEffect(corona)), "Corona - Sky, Halo");
    umbrella->setModified(true, corona);
    EXPECT_EQ(umbrella->title(withEffect(corona)), "Corona - Sky, Halo (modified)");
    // Setters change only the named effect's map.
    EXPECT_EQ(umbrella->settingName(fourCC("lubW")), "Factory Default");
    EXPECT_EQ(umbrella->parameters(corona).value(keys::SettingCategory), QVariant("Sky"));
    // No effect: "Unknown" with nothing else.
    EXPECT_EQ(umbrella->title(withEffect(fourCC("zzzz"))), "Unknown -  ");
}

TEST(LustraneFilter, UnknownCodesAnswerAsForNoEffect) {
    auto umbrella = makeUmbrella();
    const std::int32_t unknown = fourCC("zzzz");
    // A copy, so the comparison after the two setters shows that they were ignored. Since
    // parameters() falls back to this very map for an unknown code, a setter writing through that
    // fallback would change it.
    ParameterMap before = umbrella->ownParameters();
    umbrella->setSettingName("x", unknown);
    umbrella->setModified(true, unknown);
    EXPECT_EQ(umbrella->ownParameters(), before);
    // Compares addresses: the fallback is the umbrella's own map itself, not an equal copy.
    EXPECT_EQ(&umbrella->parameters(unknown), &umbrella->ownParameters());
    EXPECT_TRUE(umbrella->settingName(unknown).isEmpty());
    EXPECT_FALSE(umbrella->isModified(unknown));
    EXPECT_TRUE(umbrella->effectShortName(unknown).isEmpty());
    EXPECT_EQ(umbrella->outputRectForInput(Rect(1, 2, 3, 4), Rect(), 1.0, withEffect(unknown)),
              Rect(1, 2, 3, 4));
    EXPECT_EQ(umbrella->outputRectForInput(Rect(1, 2, 3, 4), Rect(), 1.0, withEffect(codes::Umbrella)),
              Rect(1, 2, 3, 4));
    FakeHost host;
    EXPECT_TRUE(umbrella->effectNotices(unknown, host, ParameterMap()).isEmpty());
    QString log;
    EXPECT_FALSE(umbrella->readSettingElement("<s/>", "NoSuchEffect", before, log));
    // The failed lookup leaves exactly one line in the log, so the user gets one message for each
    // unknown element.
    EXPECT_EQ(log.count('\n'), 1);
    ParameterMap map = withEffect(fourCC("lubW"));
    const ParameterMap unchanged = map;
    umbrella->fixUpParameters(map, "NoSuchEffect");
    EXPECT_EQ(map, unchanged);
}

// buildStages picks the effect from its map and remembers it. tileRects and setFinalRender then go
// to the remembered effect, and setFinalRender forgets it after passing the flag on. The order is
// therefore buildStages, tileRects, setFinalRender; before the first or after the last, tileRects
// returns an empty list.
TEST(LustraneFilter, PipelinesForwardToTheRememberedEffect) {
    auto umbrella = makeUmbrella();
    RenderPipeline<uchar>* pipeline = umbrella->renderPipeline8();
    const std::int32_t fire = fourCC("lufI");
    const std::int32_t wood = fourCC("luwO");
    const Rect area(0, 0, 10, 10);

    EXPECT_TRUE(pipeline->tileRects(area, withEffect(fire)).empty());
    pipeline->buildStages(withEffect(fire));
    EXPECT_EQ(fakeOf(*umbrella, fire).pipeline8.builds, 1);
    // The 8-bit pipeline of the umbrella drives only the 8-bit pipeline of the effect.
    EXPECT_EQ(fakeOf(*umbrella, fire).pipeline16.builds, 0);
    // The remembered effect chooses, not the map given to tileRects.
    RectList tiles = pipeline->tileRects(area, withEffect(wood));
    ASSERT_EQ(tiles.size(), 2u);
    // The second rectangle is the fake's marker, unique to the pipeline that produced it, and so
    // shows which effect answered.
    EXPECT_EQ(tiles[1], fakeOf(*umbrella, fire).pipeline8.tileMarker);

    pipeline->setFinalRender(1);
    EXPECT_EQ(fakeOf(*umbrella, fire).pipeline8.finalFlags, std::vector<int>{1});
    EXPECT_TRUE(pipeline->tileRects(area, withEffect(fire)).empty());
    pipeline->setFinalRender(1); // nothing remembered: goes nowhere
    EXPECT_EQ(fakeOf(*umbrella, fire).pipeline8.finalFlags.size(), 1u);

    RenderPipeline<ushort>* pipeline16 = umbrella->renderPipeline16();
    pipeline16->buildStages(withEffect(wood));
    // The empty map names no effect, so this answer too can only come from the remembered one.
    EXPECT_EQ(pipeline16->tileRects(area, ParameterMap())[1], fakeOf(*umbrella, wood).pipeline16.tileMarker);
}

TEST(LustraneFilter, UnknownEffectMakesTheRenderFail) {
    auto umbrella = makeUmbrella();
    RenderPipeline<uchar>* pipeline = umbrella->renderPipeline8();
    // A successful build first, so there is a remembered effect for the failing builds to drop. If
    // the first failure kept it, tileRects would go on answering for the wrong effect.
    pipeline->buildStages(withEffect(fourCC("lufI")));
    for (const ParameterMap& map :
         {withEffect(fourCC("zzzz")), withEffect(codes::Umbrella), ParameterMap()}) {
        // An unregistered code, the umbrella's own code and a missing code are treated alike: the
        // build throws, and stages and tiles are empty afterwards.
        EXPECT_THROW(pipeline->buildStages(map), RenderException);
        EXPECT_TRUE(pipeline->stages().empty());
        EXPECT_TRUE(pipeline->tileRects(Rect(0, 0, 5, 5), map).empty());
    }
}

TEST(LustraneFilter, FixUpStoresTheCodeAndMarksTheCategoryUpgraded) {
    ScopedEnvironment scoped;
    // The "Upgraded" mark goes only into the category text of the environment's language, so the
    // test fixes that language.
    scoped.environment.language = "en-us";
    auto umbrella = makeUmbrella();
    const std::int32_t rust = fourCC("lurU");
    const QString shortName = umbrella->effectShortName(rust);

    ParameterMap map = withEffect(fourCC("lubW"));
    // The short name decides and overwrites the lubW already in the map. The value 99 under the
    // effect's own key was not there before, which shows that the effect's fix-up ran as well.
    umbrella->fixUpParameters(map, shortName);
    EXPECT_EQ(map.value(keys::FilterMode), QVariant(rust));
    EXPECT_EQ(map.value(ownKeyOf(rust)), QVariant(99));
    EXPECT_EQ(map.value(keys::LanguageCategories).toMap(), (QVariantMap{{"en-us", "Upgraded"}}));

    // Replaces the categories left by the first call. With no entry the text becomes plain
    // "Upgraded", an existing "Metal" becomes "Metal - Upgraded", and other languages stay as they
    // are.
    map.insert(keys::LanguageCategories, QVariantMap{{"en-us", "Metal"}, {"fr-fr", "Métal"}});
    umbrella->fixUpParameters(map, shortName);
    EXPECT_EQ(map.value(keys::LanguageCategories).toMap(),
              (QVariantMap{{"en-us", "Metal - Upgraded"}, {"fr-fr", "Métal"}}));

    QString log;
    EXPECT_TRUE(umbrella->readSettingElement("<s/>", shortName, map, log));
    EXPECT_EQ(fakeOf(*umbrella, rust).readCalls, 1);
}

// The roaming folder comes first, then the user folder unless both are the same. The comparison is
// case-sensitive, so "share" and "SHARE" give two entries. Backslashes become forward slashes, and
// each entry ends in a slash, ready for a file name to be appended.
TEST(LustraneFilter, LegacyFoldersUnderRoamingAndUserFolder) {
    ScopedEnvironment scoped;
    auto umbrella = makeUmbrella();
    scoped.environment.roaming = "/home/u/.local/share";
    scoped.environment.user = "/home/u/.local/share";
    EXPECT_EQ(umbrella->legacySettingsFolders("Rust"),
              QStringList{"/home/u/.local/share/Vantroke/Lustrane 6/Rust/"});
    scoped.environment.user = "/home/u/.local/SHARE";
    EXPECT_EQ(umbrella->legacySettingsFolders("Rust"),
              (QStringList{"/home/u/.local/share/Vantroke/Lustrane 6/Rust/",
                           "/home/u/.local/SHARE/Vantroke/Lustrane 6/Rust/"}));
    scoped.environment.roaming = "C:\\Users\\u";
    scoped.environment.user = "C:\\Users\\u";
    EXPECT_EQ(umbrella->legacySettingsFolders("Fur"), QStringList{"C:/Users/u/Vantroke/Lustrane 6/Fur/"});
}

TEST(LustraneFilter, NoticesForShapesColourModeAndScaling) {
    auto umbrella = makeUmbrella();
    const std::int32_t noise = fourCC("lutN");
    const std::int32_t backlight = fourCC("lubL");
    const std::int32_t bevel = fourCC("lubV");
    // A shape value of 2 means the effect needs a shape and gets a critical notice without one; 1
    // means it merely works better with one and gets a warning.
    fakeOf(*umbrella, backlight).shape = 2;
    fakeOf(*umbrella, bevel).shape = 1;
    ParameterMap fixed;
    fixed.insert(keys::ScalingMode, codes::FixedScaling);
    ParameterMap adaptive;
    adaptive.insert(keys::ScalingMode, codes::AdaptiveScaling);

    struct Case {
        const char* name;
        std::int32_t code;
        std::function<void(FakeHost&)> setUp;
        ParameterMap parameters;
        // The order matters: the loop below compares by index, so the critical colour notice has
        // to come before the tip.
        std::vector<NotifyType> expected;
    } cases[] = {
        {"CMYK with Texture Noise",
         noise,
         [](FakeHost& h) { h.format.mode = PixelFormat::kModeCMYK; },
         adaptive,
         {NotifyCritical}},
        {"selection hides shape notices", backlight, [](FakeHost& h) { h.selection = true; }, adaptive, {}},
        {"no shape, required", backlight, [](FakeHost&) {}, adaptive, {NotifyCritical}},
        {"no shape, better", bevel, [](FakeHost&) {}, adaptive, {NotifyWarning}},
        {"opaque full mask is no shape",
         backlight,
         [](FakeHost& h) { h.transparency = true; },
         adaptive,
         {NotifyCritical}},
        {"opaque smaller mask is a shape",
         backlight,
         [](FakeHost& h) {
             // A fully opaque mask counts as a shape only if it is smaller than the layer. Without
             // the smaller rectangle set next, this would be the previous case and give a critical
             // notice.
             h.transparency = true;
             h.maskRect = Rect(10, 10, 100, 100);
         },
         adaptive,
         {}},
        {"translucent mask is a shape",
         backlight,
         [](FakeHost& h) {
             // Transparency inside the mask makes it a shape even when it covers the full layer,
             // so maskRect is left at its default.
             h.transparency = true;
             h.fullyOpaque = false;
         },
         adaptive,
         {}},
        {"fixed scaling tip", noise, [](FakeHost&) {}, fixed, {NotifyTip}},
        {"CMYK notice before the tip",
         noise,
         [](FakeHost& h) { h.format.mode = PixelFormat::kModeCMYK; },
         fixed,
         {NotifyCritical, NotifyTip}},
        {"nothing to say", fourCC("luwO"), [](FakeHost& h) { h.selection = true; }, adaptive, {}},
    };
    for (const Case& c : cases) {
        // A fresh host for each case, so that one case's selection or mask cannot leak into the
        // next.
        FakeHost host;
        c.setUp(host);
        const EffectNoticeList notices = umbrella->effectNotices(c.code, host, c.parameters);
        // ASSERT rather than EXPECT, because the loop below indexes expected with positions from
        // notices and needs equal lengths.
        ASSERT_EQ(notices.size(), static_cast<int>(c.expected.size())) << c.name;
        for (int i = 0; i < notices.size(); ++i)
            EXPECT_EQ(notices[i].type, c.expected[static_cast<size_t>(i)]) << c.name;
    }

    FakeHost host;
    host.format.mode = PixelFormat::kModeCMYK;
    EffectNoticeList notices = umbrella->effectNotices(noise, host, fixed);
    EXPECT_EQ(notices[0].message,
              "Texture Noise does not support the CMYK colorspace. Change the colorspace to "
              "RGB or grayscale before running Texture Noise.");
    EXPECT_EQ(notices[0].infoType, NotifyInfoNone);
    EXPECT_TRUE(notices[0].infoUrl.isEmpty());
    EXPECT_EQ(notices[1].message,
              "In Fixed Scaling Mode, the size of this effect will not change, even when it is "
              "applied to a different image.");
    EXPECT_EQ(notices[1].infoType, NotifyInfoScalingMode);
    // Only the end of the link is checked, so the test does not depend on the site in front of it.
    EXPECT_TRUE(notices[1].infoUrl.endsWith("/docs/lustrane7/scaling-mode"));

    FakeHost plain;
    notices = umbrella->effectNotices(backlight, plain, adaptive);
    EXPECT_EQ(notices[0].message,
              "Backlight requires a shape in a layer or a selection. The shape or selection "
              "should not take up the entire layer.");
    EXPECT_EQ(notices[0].infoType, NotifyInfoShape);
    EXPECT_TRUE(notices[0].infoUrl.endsWith("/docs/lustrane7/shape-effects"));
    notices = umbrella->effectNotices(bevel, plain, adaptive);
    EXPECT_EQ(notices[0].message,
              "Bevel works much better if you start with a shape in a layer or an interesting selection.");
}

TEST(LustraneFilter, MissingEffectCreatorFailsConstruction) {
    const std::int32_t glow = fourCC("lugL");
    // Creators are kept process-wide, so the real one is saved and put back. EXPECT_THROW records
    // a failure without leaving the test, so the restore runs even if nothing or the wrong type is
    // thrown.
    EffectFilterCreator saved = effectFilterCreator(glow);
    registerEffectFilter(glow, nullptr);
    EXPECT_THROW(createFilter(0), std::runtime_error);
    registerEffectFilter(glow, saved);
    // Confirms that the restored creator works. An unsupported argument, by contrast, gives null
    // and does not throw.
    EXPECT_TRUE(createFilter(0));
    EXPECT_FALSE(createFilter(1));
}
