/*
 * Checks the glass effect from its parameter defaults, through the settings read for a render, to
 * the finished pixels. The picture tests share a small bevel and one masked block, and compare a
 * render in one piece with the same render in tiles. Tests that look at the surface itself fill a
 * RenderContext by hand, then either read the settings from it or let the pipeline's glass stage
 * prepare them. The last test counts how often a reflection map is loaded.
 */
#include "EffectFilterTestSupport.h"
#include "EffectRenderTestSupport.h"
#include "ReflectionMapTestSupport.h"
#include "effects/frame/SettingsRenderStage.h"
#include "effects/glass/GlassFilter.h"
#include "effects/glass/GlassSettings.h"
#include "filter/values/BevelCurve.h"
#include "filter/values/ScaledValue.h"
#include "filter/values/VTColorText.h"
#include "renderkit/reflection/ReflectionMapValue.h"
#include "renderkit/shading/LightingValue.h"
#include "tests/support/BufferTestSupport.h"

#include <gtest/gtest.h>

using namespace lustrane;

namespace {

using BufferPtr = std::shared_ptr<VTImageBuffer>;

// Neither side is a multiple of the tile sizes 16, 20 and 32 used below, so tiled renders also
// meet cut-off tiles at the right and bottom edges.
const Rect kGlassBounds(0, 0, 83, 61);

// The blur is not set and keeps the initial value of ReflectionMapValue.
QString glassMapText(int mode, const QString& file, double strength = 50.0) {
    ReflectionMapValue v;
    v.mode = mode;
    v.factory = false;
    v.strength = strength;
    v.fileName = file;
    return formatReflectionMapValue(v);
}

// A length in pixels, which does not grow with the picture's diagonal as a percentage does.
QString fixed(double pixels) {
    return ScaledValue(ScaledValue::kFixed, pixels).toString();
}

// A narrow bevel and a short shadow that the little picture shows whole.
ParameterMap smallGlass() {
    ParameterMap p = test::effectDefaults<GlassFilter>();
    p.insert(GlassFilter::kWidth, fixed(6));
    p.insert(GlassFilter::kShadowOffset, fixed(3));
    p.insert(GlassFilter::kOpacity, 40);
    return p;
}

// The default tile of 1000 is larger than the picture and so renders it in one piece. A test
// passes its own filter when two renders must share what that filter keeps between them.
template <class T>
BufferPtr glassRender(const ParameterMap& p, const BufferPtr& input, int tile = 1000,
                      const std::shared_ptr<Filter>& filter = test::umbrella()) {
    // The mask and the rectangle handed to the render must describe the same block. It leaves at
    // least 15 pixels free on every side, where the shadow and the untouched picture can be seen.
    const BufferPtr mask = test::blockMask<T>(kGlassBounds, Rect(20, 15, 60, 45));
    return test::renderTiled<T>(tile, filter, input, true, p, mask, Rect(20, 15, 60, 45));
}

TEST(GlassFilterTest, DefinesEveryParameterWithTypeDefaultAndName) {
    const ParameterMap d = test::ownDefaults<GlassFilter>();
    // The count makes the list below complete: a new parameter fails here until it gets a row.
    EXPECT_EQ(test::ownKeyCount(GlassFilter::kCode), 15);
    // The rows for lighting, reflection map and bevel profile take their default from the map
    // under test, so they check only type and name. The light and the map are parsed and checked
    // part by part further down.
    const test::ParameterRow rows[] = {
        {fourCC("Wdth"), QVariant::String, QStringLiteral("50 1179869540"), "Bevel Width"},
        {fourCC("Smth"), QVariant::Double, 10.0, "Smoothness"},
        {fourCC("BErc"), QVariant::Int, 0, "Round Corners"},
        {fourCC("BEty"), QVariant::Int, fourCC("beT0"), "Bevel Placement"},
        {fourCC("GSfc"), QVariant::String, colorToString(VTColor::fromRgb(94, 240, 242)), "Glass Color"},
        {fourCC("Opct"), QVariant::Int, 10, "Opacity"},
        {fourCC("GSta"), QVariant::Int, 30, "Tinting"},
        {fourCC("GSre"), QVariant::Int, 100, "Refraction"},
        {fourCC("Fcs "), QVariant::Int, 75, "Inner Shadow Opacity"},
        {fourCC("GSso"), QVariant::Int, 75, "Drop Shadow Opacity"},
        {fourCC("GSsf"), QVariant::String, QStringLiteral("30 1179869540"), "Shadow Offset"},
        {fourCC("GLsg"), QVariant::Int, 0, "Shadow Glow"},
        {fourCC("GLli"), QVariant::String, d.value(fourCC("GLli")), "Lighting"},
        {fourCC("GLrm"), QVariant::String, d.value(fourCC("GLrm")), "Reflection Map"},
        {fourCC("BEpr"), QVariant::String, d.value(fourCC("BEpr")), "Bevel Profile"},
    };
    test::expectParameterRows(GlassFilter::kCode, rows);
    const LightingValue light(d.value(GlassFilter::kLighting).toString());
    EXPECT_DOUBLE_EQ(light.direction, 90.0);
    EXPECT_DOUBLE_EQ(light.inclination, 50.0);
    EXPECT_DOUBLE_EQ(light.brightness, 75.0);
    EXPECT_DOUBLE_EQ(light.highlightSize, 75.0);
    const ReflectionMapValue map(d.value(GlassFilter::kReflectionMap).toString());
    EXPECT_EQ(map.mode, ReflectionMapValue::kModeNone);
    EXPECT_TRUE(map.factory);
    EXPECT_DOUBLE_EQ(map.strength, 47.0);
    EXPECT_EQ(map.fileName, QStringLiteral("Abstract - Penny.jpg"));
    GlassFilter filter;
    EXPECT_TRUE(filter.worksBetterWithShape());
    EXPECT_FALSE(filter.requiresShape());
    EXPECT_EQ(filter.outputLayerMode(0, d), 4);
}

TEST(GlassFilterTest, OutputRectGrowsByTheOutsideBevelAndTheDropShadow) {
    GlassFilter filter;
    // A diagonal of 1000 pixels.
    const Rect bounds(0, 0, 600, 800);
    // Starts at 100, 100, so growing by 104 puts its corner at -4: the expected rectangle is not
    // cut to the image.
    const Rect selection(100, 100, 300, 400);
    struct Case {
        const char* name;
        std::int32_t placement;
        int dropShadow;
        double smoothness;
        Rect input;
        // Pixels added on each side of the input rectangle.
        int grow;
    };
    // Bevel width 50 % × 0.1 × 1000 = 50.
    const Case cases[] = {
        {"defaults: the shadow only", GlassFilter::kInside, 75, 10, selection, 53},
        {"no shadow, bevel inside", GlassFilter::kInside, 0, 10, selection, 0},
        {"outside bevel, whole image", GlassFilter::kOutside, 0, 10, bounds, 0},
        {"outside bevel, smoothness 20", GlassFilter::kOutside, 0, 20, selection, 51},
        {"outside bevel, smoothness 100", GlassFilter::kOutside, 0, 100, selection, 50 + 53 + 1},
        {"outside bevel and shadow", GlassFilter::kOutside, 75, 10, selection, 51 + 53},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ParameterMap p = test::ownDefaults<GlassFilter>();
        p.insert(GlassFilter::kPlacement, c.placement);
        p.insert(GlassFilter::kDropShadow, c.dropShadow);
        p.insert(GlassFilter::kSmoothness, c.smoothness);
        EXPECT_EQ(filter.outputRectForInput(c.input, bounds, 1.0, p), c.input.inflated(c.grow));
    }
}

TEST(GlassFilterTest, OlderSettingsRebuildLightingProfileAndMap) {
    GlassFilter filter;
    ParameterMap p = test::ownDefaults<GlassFilter>();
    QString log;
    const QString setting = "<setting>" + test::settingParam(GlassFilter::kLegacyBrightness, "40") +
                            test::settingParam(GlassFilter::kLegacyReflection, "1") +
                            test::settingParam(GlassFilter::kLegacyReflectionFile, "Nature - Beach.jpg") +
                            test::settingParam(GlassFilter::kLegacyReflectionStrength, "60") + "</setting>";
    ASSERT_TRUE(filter.readSettingElement(setting, "Glass", p, log)) << qPrintable(log);
    // The setting stores four of these thirteen keys, yet the map must hold all of them after the
    // read, before the fix-up rebuilds the current values from them.
    for (std::int32_t key :
         {GlassFilter::kLegacyBrightness, GlassFilter::kLegacySharpness, GlassFilter::kLegacyDirection,
          GlassFilter::kLegacyInclination, GlassFilter::kLegacyColor, GlassFilter::kLegacyCurvePoints,
          GlassFilter::kLegacyCurveKind, GlassFilter::kLegacyBuiltInProfile, GlassFilter::kLegacyReflection,
          GlassFilter::kLegacyReflectionFile, GlassFilter::kLegacyReflectionStrength,
          GlassFilter::kLegacyReflectionBlur, GlassFilter::kLegacyFactoryMap})
        EXPECT_TRUE(p.contains(key)) << key;
    filter.fixUpParameters(p, "Glass");
    // No 'Drct' in the setting: the lighting default, not 0.
    const LightingValue light(p.value(GlassFilter::kLighting).toString());
    // The effect's own default direction is 90, so 135 shows that the light is rebuilt from the
    // general lighting defaults and not from the glass ones.
    EXPECT_DOUBLE_EQ(light.direction, 135.0);
    EXPECT_DOUBLE_EQ(light.brightness, 40.0);
    const ReflectionMapValue map(p.value(GlassFilter::kReflectionMap).toString());
    EXPECT_EQ(map.mode, ReflectionMapValue::kModeFromFile);
    EXPECT_EQ(map.fileName, QStringLiteral("Nature - Beach.jpg"));
    EXPECT_DOUBLE_EQ(map.strength, 60.0);
    EXPECT_FALSE(map.factory);
    // No points, and the trailing codes the setting lacked read as 0.
    BevelCurveRecord empty;
    empty.reset();
    // Both codes are set after the reset, so the expected text does not depend on what the reset
    // gives them.
    empty.curveKind = 0;
    empty.builtInProfile = 0;
    EXPECT_EQ(p.value(GlassFilter::kProfile).toString(), empty.toString());
}

// Run once for each sample depth; the checks only compare renders with each other and with the
// input, so they need no expected pixel values.
template <class T> void expectGlassRenders() {
    const BufferPtr input = test::rampPicture<T>(kGlassBounds, 3);
    const ParameterMap p = smallGlass();
    const BufferPtr whole = glassRender<T>(p, input);
    EXPECT_FALSE(test::sameSamples(*whole, *input));
    // Pixels far from the glass and its shadow keep the picture.
    EXPECT_EQ(test::changedPixelsIn(*whole, *input, Rect(0, 0, 83, 5)), 0);
    // This rectangle lies five pixels inside the masked block on every side, so it is glass
    // throughout.
    EXPECT_GT(test::changedPixelsIn(*whole, *input, Rect(25, 20, 55, 40)), 0);
    // Small tiles share the render's one surface and give the same pixels.
    EXPECT_TRUE(test::sameSamples(*whole, *glassRender<T>(p, input, 16)));
}

TEST(GlassRenderTest, RendersInBothDepthsTheSameForAnyTiling) {
    expectGlassRenders<uchar>();
    expectGlassRenders<ushort>();
}

TEST(GlassRenderTest, AFixedWidthOfOnePixelIsAPixelAndAHalf) {
    ParameterMap p = smallGlass();
    p.insert(GlassFilter::kWidth, fixed(1));
    // All the bounds are equal, so the settings are read for a picture at full size. The context
    // holds only a pointer to the parameters, which must live as long as it is used.
    RenderContext<uchar> context;
    context.imageBounds = context.wholeImageBounds = context.scaledImageBounds = context.outputRect =
        kGlassBounds;
    context.maskRect = context.scaledMaskRect = Rect(20, 15, 60, 45);
    context.parameters = &p;
    auto image = std::make_shared<Image<uchar>>(PixelFormat::rgb(), kGlassBounds);
    context.output = image;
    const GlassSettings<uchar> s = GlassSettings<uchar>::read(context);
    ASSERT_TRUE(s.ready());
    // A width of 1 counts as 1.5 here, and the height is 0.6 of that: 0.9.
    EXPECT_FLOAT_EQ(s.maxHeight, 0.6f * 1.5f);
    // The spread follows from the shadow offset of 3 pixels that smallGlass sets: 3 / 5 + 1 = 1.6.
    EXPECT_FLOAT_EQ(s.shadowSpread, 3.0f / 5.0f + 1.0f);
}

// A stored bevel far wider than the picture builds its surface only where the output reads it.
TEST(GlassRenderTest, AHugeBevelBuildsItsSurfaceOnlyAroundTheOutput) {
    ParameterMap p = smallGlass();
    p.insert(GlassFilter::kWidth, fixed(100000));
    // Outside placement lets the bevel run 100000 pixels out from the block, so a surface covering
    // all of it would be over 200000 pixels wide.
    p.insert(GlassFilter::kPlacement, GlassFilter::kOutside);
    RenderContext<uchar> context;
    context.imageBounds = context.wholeImageBounds = context.scaledImageBounds = context.outputRect =
        kGlassBounds;
    context.maskRect = context.scaledMaskRect = Rect(20, 15, 60, 45);
    context.parameters = &p;
    context.output = std::make_shared<Image<uchar>>(PixelFormat::rgb(), kGlassBounds);
    const GlassSettings<uchar> s = GlassSettings<uchar>::read(context);
    ASSERT_TRUE(s.ready());
    // The 3 repeats the shadow offset of smallGlass; change both together.
    const Rect reach = kGlassBounds.inflated(GlassFilter::dropShadowMargin(3) + 2);
    // An intersection equal to the surface's own bounds means that the surface lies within the
    // reach. The next check is the other half: the surface covers the whole output.
    EXPECT_EQ(Rect::intersected(s.heights->bounds(), reach), s.heights->bounds());
    EXPECT_EQ(Rect::intersected(s.heights->bounds(), kGlassBounds), kGlassBounds);
    // The picture under the huge glass is still shaded, in one piece or in tiles.
    const BufferPtr input = test::rampPicture<uchar>(kGlassBounds, 3);
    const BufferPtr whole = glassRender<uchar>(p, input);
    EXPECT_FALSE(test::sameSamples(*whole, *input));
    EXPECT_TRUE(test::sameSamples(*whole, *glassRender<uchar>(p, input, 16)));
}

// The surface and its shadows are made at the first tile and shared by every later tile.
TEST(GlassRenderTest, TheSurfaceIsMadeOncePerRender) {
    GlassFilter filter;
    RenderPipeline<uchar>& pipeline = *filter.renderPipeline8();
    const ParameterMap p = smallGlass();
    pipeline.buildStages(p);
    // The stages exist only after buildStages, and the glass stage is taken by its index 1, so a
    // change in their number must stop the test here.
    ASSERT_EQ(pipeline.stages().size(), 2u);
    RenderContext<uchar> context;
    context.imageBounds = context.wholeImageBounds = context.scaledImageBounds = context.outputRect =
        kGlassBounds;
    context.maskRect = context.scaledMaskRect = Rect(20, 15, 60, 45);
    context.parameters = &p;
    auto input = std::make_shared<Image<uchar>>(PixelFormat::rgb(), kGlassBounds);
    input->fillRect(100, kGlassBounds);
    context.input = input;
    RenderStage<uchar>& glass = *pipeline.stages()[1];
    // Remembers the address of the first tile's surface; an equal address later means the same
    // object and not just equal heights.
    const SingleChannelImage<float>* first = nullptr;
    for (const Rect& tile : kGlassBounds.splitIntoTiles(32)) {
        // One context serves all the tiles and only its output is exchanged, so what the first
        // tile prepared can be found again by the next.
        context.output = std::make_shared<Image<uchar>>(PixelFormat::rgb(), tile);
        // Must come before the settings are fetched, as preparing the tasks is what puts them in
        // the context.
        glass.createTasks(2, context);
        const GlassSettings<uchar>& s = renderSettings<GlassSettings<uchar>>(context);
        ASSERT_TRUE(s.ready());
        if (!first)
            first = s.heights.get();
        EXPECT_EQ(s.heights.get(), first);
    }
}

class GlassMap : public test::CountedReflectionMapFolder {};

TEST_F(GlassMap, ModeNoneShowsNoReflectionAndAMapIsLoadedOnce) {
    const BufferPtr input = test::rampPicture<uchar>(kGlassBounds, 3);
    ParameterMap p = smallGlass();
    p.insert(GlassFilter::kReflectionMap,
             glassMapText(ReflectionMapValue::kModeNone, QStringLiteral("sky.png"), 100.0));
    const BufferPtr none = glassRender<uchar>(p, input);
    // The text names a file and full strength, but with mode none the file must not even be
    // loaded.
    EXPECT_EQ(m_loads, 0);
    // Without a file and with strength 0 the pixels stay the same, so neither value matters in
    // this mode.
    p.insert(GlassFilter::kReflectionMap, glassMapText(ReflectionMapValue::kModeNone, QString(), 0.0));
    EXPECT_TRUE(test::sameSamples(*none, *glassRender<uchar>(p, input)));

    p.insert(GlassFilter::kReflectionMap,
             glassMapText(ReflectionMapValue::kModeFromFile, QStringLiteral("sky.png"), 100.0));
    // Held in a local because both renders below must use the same filter for the loaded map to be
    // kept.
    const std::shared_ptr<Filter> filter = test::umbrella();
    // Tiles of 20 cut the picture into many pieces, so one load also shows that the tiles share
    // the map.
    const BufferPtr sky = glassRender<uchar>(p, input, 20, filter);
    EXPECT_EQ(m_loads, 1);
    EXPECT_FALSE(test::sameSamples(*none, *sky));
    // The next render of the same filter keeps the map it loaded.
    EXPECT_TRUE(test::sameSamples(*sky, *glassRender<uchar>(p, input, 1000, filter)));
    // The count covers both renders: the second, in one piece, added no load.
    EXPECT_EQ(m_loads, 1);
}

} // namespace
