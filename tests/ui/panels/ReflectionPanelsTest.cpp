// The four panels with a reflection map: Chrome, Diamond Plate, Glass and Ripples.
#include "tests/ui/panels/PanelTestSupport.h"

#include "effects/chrome/ChromeFilter.h"
#include "effects/diamondplate/DiamondPlateFilter.h"
#include "effects/glass/GlassFilter.h"
#include "effects/ripples/RipplesFilter.h"
#include "renderkit/reflection/ReflectionMapServices.h"
#include "ui/controls/ColorControl.h"
#include "ui/controls/LightingControl.h"
#include "ui/controls/widgets/SliderEditBox.h"
#include "ui/controls/widgets/SliderScaler.h"
#include "ui/panels/shape/ChromeUI.h"
#include "ui/panels/shape/GlassUI.h"
#include "ui/reflectionmaps/ReflectionMapControl.h"
#include "ui/reflectionmaps/ReflectionMapLibrary.h"
#include "ui/reflectionmaps/ReflectionMapTreeWidget.h"

#include <QLabel>
#include <QRadioButton>

using namespace lustrane;
using namespace lustrane::test;

namespace {

// The window with the shipped factory maps installed where the effects read them.
class ReflectionPanel : public PanelFixture {
protected:
    void SetUp() override {
        // The base setup runs first, before its folder is used to hold the maps.
        PanelFixture::SetUp();
        const QString factory = folder() + "/common/Vantroke/Lustrane 7";
        const QString user = folder() + "/user/Vantroke/Lustrane 7";
        QDir().mkpath(factory + "/ReflectionMaps");
        const QDir maps(QStringLiteral(LUSTRANE_SOURCE_DIR "/resources/ReflectionMaps"));
        for (const QString& file : maps.entryList({"*.jpg", "*.f1s"}, QDir::Files))
            QFile::copy(maps.filePath(file), factory + "/ReflectionMaps/" + file);
        // The lambdas hold their own copies of the folder strings, because they are called long
        // after this method has returned.
        ReflectionMapServices services;
        services.factorySettingsFolder = [factory] { return factory; };
        services.userSettingsFolder = [user] { return user; };
        setReflectionMapServices(services);
        // The caches are reached through free functions and outlive a single test. Clearing them
        // keeps maps listed from an earlier test's folder out of this one.
        factoryMapCache().clear();
        userMapCache().clear();
    }
    void TearDown() override {
        // The services are reset only after the base teardown, so anything it runs still finds the
        // folders. The caches are then emptied so that nothing read from this test's folder
        // remains.
        PanelFixture::TearDown();
        setReflectionMapServices(ReflectionMapServices());
        factoryMapCache().clear();
        userMapCache().clear();
    }
    // The name carries the effect prefix, as in "Chrome__Gold Leaf Rim", so one helper serves all
    // four effects.
    void clickPreset(const QString& file) {
        const QString path = folder() + "/common/Vantroke/Lustrane 7/Lustrane/" + file + ".f1s";
        QTreeWidgetItem* item = window->factoryTree()->itemForPath(path);
        ASSERT_TRUE(item) << path.toStdString();
        emit window->factoryTree()->itemClicked(item, 0);
        QCoreApplication::processEvents();
    }
    void edit(std::int32_t key, const QVariant& value) {
        change(key, value);
        window->AddStepToUndoStack();
    }
    // A value as a preset brings it: into the map, then into the controls.
    void show(std::int32_t key, const QString& text) {
        edit(key, text);
        // The whole window is searched, not just one pane, because panels can share a key and each
        // control must show the value.
        for (ParameterControl* c : window->findChildren<ParameterControl*>())
            if (c->GetKeys().contains(key))
                c->SetValueWithKey(key, text);
    }
    // The result follows the order of the keys given, so tests compare it with a vector by
    // position. A key without a control counts as off.
    std::vector<bool> enabled(std::int32_t code, std::initializer_list<std::int32_t> keys) {
        std::vector<bool> out;
        for (std::int32_t key : keys) {
            ParameterControl* c = control<ParameterControl>(code, key);
            // The state is taken relative to the pane, so a disabled pane or window above it does
            // not make its controls count as off.
            out.push_back(c && c->isEnabledTo(pane(code)));
        }
        return out;
    }
};

// One row per effect. The golden name also labels the trace, and the two flags say whether the map
// control is expected to have its radio buttons and its strength slider.
struct PanelCase {
    std::int32_t code;
    const char* setting;
    const char* golden;
    std::int32_t mapKey;
    bool radios, strength;
};

// Chrome is the only row whose map control has neither the radio buttons nor the strength slider.
const PanelCase kReflectionPanels[] = {
    {ChromeFilter::kCode, "Chrome", "chrome", ChromeFilter::kReflectionMap, false, false},
    {DiamondPlateFilter::kCode, "Diamond Plate", "diamond-plate", DiamondPlateFilter::kReflectionMap, true,
     true},
    {GlassFilter::kCode, "Glass", "glass", GlassFilter::kReflectionMap, true, true},
    {RipplesFilter::kCode, "Ripples", "ripples", RipplesFilter::kReflectionMap, true, true},
};

} // namespace

TEST_F(ReflectionPanel, PagesAndControlsMatchTheGoldenDumps) {
    // One window is enough for all four dumps, because it holds the panels of the other effects as
    // well as the open one.
    openWith("Chrome");
    // The window and the effects must agree on the map folder. If they did not, the tree checks
    // below would be looking at some other set of maps.
    ASSERT_EQ(general->factorySettingsFolder() + "/ReflectionMaps/", reflectionMapFolder(false));
    for (const PanelCase& p : kReflectionPanels) {
        SCOPED_TRACE(p.golden);
        EXPECT_TRUE(matchesGolden(pane(p.code), p.golden));
        auto* maps = control<ReflectionMapControl>(p.code, p.mapKey);
        ASSERT_TRUE(maps);
        // Comparing the flag with the pointer test catches both a missing part and one that should
        // not be there.
        EXPECT_EQ(p.radios, maps->radioNone() != nullptr);
        EXPECT_EQ(p.strength, maps->strengthSlider() != nullptr);
        EXPECT_TRUE(maps->blurSlider());
        // The shipped maps, in their categories.
        EXPECT_GE(maps->factoryTree()->topLevelItemCount(), 3);
        EXPECT_TRUE(maps->factoryTree()->findItemByFile("Nature - Beach.jpg"));
    }
    // What the dumps leave out: the lowest light of each ball.
    const std::pair<std::int32_t, std::int32_t> lights[] = {
        {ChromeFilter::kCode, ChromeFilter::kLighting},
        {DiamondPlateFilter::kCode, DiamondPlateFilter::kLighting},
        {GlassFilter::kCode, GlassFilter::kLighting},
        {RipplesFilter::kCode, RipplesFilter::kLighting}};
    for (const auto& light : lights) {
        auto* ball = control<LightingControl>(light.first, light.second);
        ASSERT_TRUE(ball);
        // Ripples' light cannot go below 30, while the other three reach 0. The colour check below
        // uses isHidden, which reports an explicit hide, since isVisible would be false for every
        // ball on a pane that is not showing.
        EXPECT_EQ(ball->inclinationBox()->rangeBottom(), light.first == RipplesFilter::kCode ? 30.0 : 0.0);
        // Only Diamond Plate's ball has no highlight colour.
        EXPECT_EQ(light.first == DiamondPlateFilter::kCode, ball->colorControl()->isHidden());
    }
}

TEST_F(ReflectionPanel, SizeSlidersFollowTheScalingMode) {
    openWith("Chrome");
    // A midpoint of 0 marks a row without the 0.8 check, as for the Glass shadow offset.
    struct Case {
        std::int32_t code, key;
        double fixedLow, fixedHigh, adaptiveLow, adaptiveHigh, midpoint;
    };
    const Case cases[] = {
        {ChromeFilter::kCode, ChromeFilter::kWidth, 3, 1000, 1, 100, 80},
        {ChromeFilter::kCode, ChromeFilter::kBumpSpacing, 3, 1000, 1, 100, 80},
        {DiamondPlateFilter::kCode, DiamondPlateFilter::kFeatureSize, 16, 1000, 5, 100, 300},
        {GlassFilter::kCode, GlassFilter::kWidth, 3, 1000, 1, 100, 80},
        {GlassFilter::kCode, GlassFilter::kShadowOffset, 0, 100, 0, 100, 0},
        {RipplesFilter::kCode, RipplesFilter::kWavelength, 1, 600, 1, 100, 100},
    };
    // Returning to fixed mode shows that the pixel ranges come back after the percent ranges were
    // set.
    for (const std::int32_t mode : {codes::FixedScaling, codes::AdaptiveScaling, codes::FixedScaling}) {
        // The mode is changed once through the shared key, and the sliders of all four panels have
        // to follow, though the window was opened on Chrome.
        change(keys::ScalingMode, mode);
        for (const Case& c : cases) {
            SCOPED_TRACE((codeText(c.key) + " " + codeText(mode)).toStdString());
            auto* slider = control<MultiModeSliderControl>(c.code, c.key);
            ASSERT_TRUE(slider);
            const bool fixed = mode == codes::FixedScaling;
            EXPECT_EQ(slider->valueRange(),
                      fixed ? qMakePair(c.fixedLow, c.fixedHigh) : qMakePair(c.adaptiveLow, c.adaptiveHigh));
            if (fixed && c.midpoint > 0) {
                EXPECT_EQ(slider->positionOfValue(c.midpoint), 800);
            }
            // The slider may not offer a pixel value outside the key's limits. A width slider of 3
            // to 1000 needs a lower limit of at most 3 and an upper limit of at least 1000.
            const ParameterLimits limits = parameterLimits(c.key);
            EXPECT_TRUE(limits.fixedValue.low <= c.fixedLow && c.fixedHigh <= limits.fixedValue.high);
        }
    }
}

TEST_F(ReflectionPanel, ChromeBumpControlsFollowTheSurface) {
    openWith("Chrome");
    using F = ChromeFilter;
    // Read afresh after each step. The comparison covers all three controls, so a single one
    // lagging behind fails it.
    const auto bumps = [&] { return enabled(F::kCode, {F::kBumpDepth, F::kBumpSpacing, F::kSeed}); };
    const std::vector<bool> on(3, true), off(3, false);
    struct Step {
        const char* what;
        std::function<void()> act;
        bool bumpsOn;
    };
    // The steps share one window and build on each other: undo takes rough back to none, and redo
    // brings rough back. From the second step on, each flips the expected state, so a step that
    // has no effect is caught.
    const Step steps[] = {
        {"pits", [&] { edit(F::kSurface, F::kPits); }, true},
        {"none", [&] { edit(F::kSurface, F::kNoSurface); }, false},
        {"rough", [&] { edit(F::kSurface, F::kRough); }, true},
        {"undo", [&] { window->Undo(); }, false},
        {"redo", [&] { window->Redo(); }, true},
        {"a preset without bumps", [&] { clickPreset("Chrome__Gold Leaf Rim"); }, false},
        {"a preset with lumps", [&] { clickPreset("Chrome__Hammered Steel"); }, true},
        {"neutral settings", [&] { window->LoadNeutralSettings(); }, false},
    };
    for (const Step& s : steps) {
        SCOPED_TRACE(s.what);
        s.act();
        EXPECT_EQ(s.bumpsOn ? on : off, bumps());
    }
}

// Chrome and Glass convert the shared width through the side the bevel lies on, as Bevel does.
TEST_F(ReflectionPanel, WidthScalersFollowThePlacement) {
    openWith("Glass");
    auto* chrome = dynamic_cast<ChromeUI*>(panel(ChromeFilter::kCode));
    // A panel of another type gives null here, which the ASSERT below turns into a failure before
    // the scalers are used.
    auto* glass = dynamic_cast<GlassUI*>(panel(GlassFilter::kCode));
    ASSERT_TRUE(chrome && chrome->widthScaler() && glass && glass->widthScaler());
    // Outside, inside, outside makes both scalers switch each way. The placement is edited under
    // Glass's key, yet Chrome's scaler is expected to follow.
    for (const std::int32_t placement :
         {GlassFilter::kOutside, GlassFilter::kInside, GlassFilter::kOutside}) {
        edit(GlassFilter::kPlacement, placement);
        EXPECT_EQ(placement == GlassFilter::kInside, glass->widthScaler()->insideSelection());
        EXPECT_EQ(placement == GlassFilter::kInside, chrome->widthScaler()->insideSelection());
    }
    // Each edit closed its own undo step, so one undo removes only the last one, outside, and
    // leaves inside.
    window->Undo();
    EXPECT_TRUE(glass->widthScaler()->insideSelection());
}

TEST_F(ReflectionPanel, RipplesControlsFollowTheGenerator) {
    openWith("Ripples");
    using F = RipplesFilter;
    // The order is raindrops, time, draw outside, and the expected triples below follow it. For a
    // selection edge only the time control is on.
    const auto states = [&] { return enabled(F::kCode, {F::kRaindrops, F::kTime, F::kDrawOutside}); };
    struct Step {
        const char* what;
        std::function<void()> act;
        std::vector<bool> expected;
    };
    // The order matters: undo returns from raindrops to no ripples, and redo restores raindrops.
    // Setting the raindrop count to 0 shows that the generator, not the count, decides the states.
    const Step steps[] = {
        {"selection edge", [&] { edit(F::kGenerator, F::kSelectionEdge); }, {false, true, false}},
        {"no ripples", [&] { edit(F::kGenerator, F::kNoRipples); }, {false, false, true}},
        {"raindrops", [&] { edit(F::kGenerator, F::kRaindropRipples); }, {true, true, true}},
        {"undo", [&] { window->Undo(); }, {false, false, true}},
        {"redo", [&] { window->Redo(); }, {true, true, true}},
        {"the raindrop count changes nothing", [&] { edit(F::kRaindrops, 0); }, {true, true, true}},
        {"a preset without ripples", [&] { clickPreset("Ripples__Choppy Water"); }, {false, false, true}},
        {"a preset with raindrops", [&] { clickPreset("Ripples__Rain on a Pond"); }, {true, true, true}},
        {"edge, then neutral settings",
         [&] {
             // The preset before this step already left all three on. Moving to the selection edge
             // first turns two of them off, so the neutral settings have something to restore.
             edit(F::kGenerator, F::kSelectionEdge);
             window->LoadNeutralSettings();
         },
         {true, true, true}},
    };
    for (const Step& s : steps) {
        SCOPED_TRACE(s.what);
        s.act();
        EXPECT_EQ(s.expected, states());
    }
}

// A map picked in the window is the map the effect's parameters name, and a missing one is named.
TEST_F(ReflectionPanel, ChosenMapReachesTheParametersAndAMissingOneIsNamed) {
    for (const PanelCase& p : kReflectionPanels) {
        SCOPED_TRACE(p.golden);
        openWith(p.setting);
        auto* maps = control<ReflectionMapControl>(p.code, p.mapKey);
        ASSERT_TRUE(maps);
        // Starting from the current value keeps whatever else it holds, and only the mode, the
        // factory flag and the file name are replaced.
        ReflectionMapValue wanted(general->currentParameters().value(p.mapKey).toString());
        wanted.mode = ReflectionMapValue::kModeFromFile;
        wanted.factory = true;
        // A different map is shown first so that picking the beach map is a real change. Qt sends
        // no change signal when the current item is selected again.
        wanted.fileName = "Nature - Outdoor.jpg";
        show(p.mapKey, formatReflectionMapValue(wanted));
        maps->factoryTree()->setCurrentItem(maps->factoryTree()->findItemByFile("Nature - Beach.jpg"));
        // The choice is read from the effect's parameters, not from the tree, which proves that
        // the selection travelled all the way through.
        const ReflectionMapValue chosen(general->currentParameters().value(p.mapKey).toString());
        EXPECT_EQ("Nature - Beach.jpg", chosen.fileName);
        EXPECT_TRUE(chosen.factory);
        EXPECT_EQ(ReflectionMapValue::kModeFromFile, chosen.mode);
        EXPECT_TRUE(maps->missingNotice()->isHidden());

        // The mode and factory flag stay as they were, so only the file name, which matches no
        // installed map, can bring up the notice.
        wanted.fileName = "Deleted Long Ago.jpg";
        show(p.mapKey, formatReflectionMapValue(wanted));
        EXPECT_FALSE(maps->missingNotice()->isHidden());
        // The name is checked without its extension, so the notice passes whether or not it shows
        // ".jpg".
        EXPECT_TRUE(maps->missingNotice()->text().contains("Deleted Long Ago"));
        // The window goes before the filter it works on, and the pointer is cleared so that the
        // destroyed filter is not used again. The next effect then starts with a new window.
        window.reset();
        destroyGeneralFilter(service);
        service = nullptr;
    }
}
