/*
 * Checks the chrome effect: its defaults, the conversion of older settings, the geometry of its
 * bevel, the order of its pipeline stages, and its pixels with 8-bit and 16-bit samples. Render
 * tests start from smallChrome, which has a narrow fixed bevel and no reflection map, and add just
 * the parameter under study, so two renders differ for one reason. Parameters such as widths, maps
 * and colours travel as text, so helpers format them and the tests parse them back. The final test
 * uses a fixture that counts map loads, to show when a map is reused across tiles, renders and
 * effects.
 */
#include "EffectRenderTestSupport.h"
#include "ReflectionMapTestSupport.h"
#include "effects/chrome/ChromeFilter.h"
#include "effects/chrome/ChromeSettings.h"
#include "effects/diamondplate/DiamondPlateFilter.h"
#include "filter/values/BevelCurve.h"
#include "filter/values/ScaledValue.h"
#include "filter/values/VTColorText.h"
#include "renderkit/reflection/ReflectionMapServices.h"
#include "renderkit/reflection/ReflectionMapValue.h"
#include "renderkit/shading/LightingValue.h"
#include "tests/support/BufferTestSupport.h"

#include <gtest/gtest.h>

#include <memory>

using namespace lustrane;

namespace {

using BufferPtr = std::shared_ptr<VTImageBuffer>;

// Small enough to render quickly, yet with a middle that stays well clear of the 8-pixel bevel
// along the edges.
const Rect kChromeBounds(0, 0, 83, 61);

// Builds the parameter's text through the same formatter the program has, so tests don't depend on
// its layout. The factory flag is off, unlike in the effect's default map, and blur is 0 unless a
// caller asks for it.
QString chromeMapText(int mode, const QString& file, double strength = 50.0, double blur = 0.0) {
    ReflectionMapValue v;
    v.mode = mode;
    v.factory = false;
    v.strength = strength;
    v.blur = blur;
    v.fileName = file;
    return formatReflectionMapValue(v);
}

QString fixedWidth(double pixels) {
    return ScaledValue(ScaledValue::kFixed, pixels).toString();
}

// A narrow bevel that the little picture shows whole; no map unless a test gives one.
ParameterMap smallChrome() {
    ParameterMap p = test::effectDefaults<ChromeFilter>();
    p.insert(ChromeFilter::kWidth, fixedWidth(8));
    p.insert(ChromeFilter::kReflectionMap, chromeMapText(ReflectionMapValue::kModeNone, QString()));
    return p;
}

// Shorthand for the 8-bit renders of the map test; a null mask means no selection buffer is
// passed.
BufferPtr render8(const ParameterMap& p, const BufferPtr& input, const BufferPtr& mask = nullptr) {
    return test::renderEffect<uchar>(test::umbrella(), input, true, p, mask);
}

} // namespace

TEST(ChromeFilter, DefaultsAndLayerMode) {
    const ParameterMap d = test::ownDefaults<ChromeFilter>();
    // An exact count, so a parameter added to or taken from the effect must be reflected here.
    EXPECT_EQ(test::ownKeyCount(ChromeFilter::kCode), 14);
    const ScaledValue width = parseScaledValue(d[ChromeFilter::kWidth].toString());
    EXPECT_EQ(width.mode, ScaledValue::kAdaptive);
    EXPECT_EQ(width.value, 50.0);
    EXPECT_EQ(parseScaledValue(d[ChromeFilter::kBumpSpacing].toString()).value, 40.0);
    EXPECT_EQ(d[ChromeFilter::kSmoothness].toDouble(), 10.0);
    EXPECT_EQ(d[ChromeFilter::kPlacement].toInt(), ChromeFilter::kInside);
    EXPECT_EQ(d[ChromeFilter::kSurface].toInt(), ChromeFilter::kNoSurface);
    // The default is stored as text; parsing it checks each field without fixing the exact
    // spelling of the whole string.
    const ReflectionMapValue map(d[ChromeFilter::kReflectionMap].toString());
    EXPECT_EQ(map.mode, ReflectionMapValue::kModeFromFile);
    EXPECT_TRUE(map.factory);
    EXPECT_EQ(map.strength, 50.0);
    EXPECT_EQ(map.blur, 50.0);
    EXPECT_EQ(map.fileName, QStringLiteral("Indoor - Office Space.jpg"));
    EXPECT_EQ(d[ChromeFilter::kTintColor].toString(), colorToString(VTColor::fromRgb(255, 251, 126)));
    // Compared with what LightingValue itself calls its defaults, so the effect's light must
    // follow if those ever change.
    LightingValue light;
    light.setDefaults();
    EXPECT_EQ(d[ChromeFilter::kLighting].toString(), light.toString());

    ChromeFilter filter;
    EXPECT_EQ(filter.shortName(), QStringLiteral("Chrome"));
    EXPECT_EQ(filter.outputLayerMode(0, d), 1);
    EXPECT_TRUE(filter.worksBetterWithShape());
}

// An inside bevel never leaves the selection, and an outside one round the whole image has nowhere
// to go, so both keep the input rectangle. Otherwise the margin covers the width rounded up plus
// one pixel: without smoothness both 10 and 9.5 give 11. Smoothing spreads the edge further, so
// width 10 needs 17 at smoothness 60 and 22 at 100.
TEST(ChromeFilter, OutputRectGrowsOnlyForAnOutsideBevelAroundASelection) {
    ChromeFilter filter;
    const Rect image(0, 0, 400, 300);
    const Rect selection(100, 50, 200, 150);
    const struct {
        std::int32_t placement;
        double width;
        double smoothness; // below 0: no 'Smth' at all
        Rect input;
        int margin;
    } cases[] = {
        {ChromeFilter::kInside, 10, 10, selection, 0},    {ChromeFilter::kOutside, 10, 10, image, 0},
        {ChromeFilter::kOutside, 10, 10, selection, 11},  {ChromeFilter::kOutside, 10, 60, selection, 17},
        {ChromeFilter::kOutside, 10, 100, selection, 22}, {ChromeFilter::kOutside, 25, 40, selection, 33},
        {ChromeFilter::kOutside, 10, -1, selection, 11},  {ChromeFilter::kOutside, 9.5, -1, selection, 11},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.width << " " << c.smoothness << " " << c.margin);
        // The map starts empty and holds only these keys, so a negative smoothness in the table
        // really tests a missing entry, not a default one.
        ParameterMap p;
        p.insert(ChromeFilter::kPlacement, c.placement);
        p.insert(ChromeFilter::kWidth, fixedWidth(c.width));
        if (c.smoothness >= 0)
            p.insert(ChromeFilter::kSmoothness, c.smoothness);
        // Even the largest margin, 33, turns the selection into 67, 17, 233, 183, still within the
        // 400 × 300 image, so clipping to the image doesn't affect these expectations.
        EXPECT_EQ(filter.outputRectForInput(c.input, image, 1.0, p), c.input.inflated(c.margin));
    }
}

// Follows three settings through readSettingElement and then fixUpParameters: one without any
// older key, one with most of them, and one that switches the map off. The order matters, since
// reading also lays down the legacy seeds that the conversion relies on for keys the text leaves
// out.
TEST(ChromeFilter, OlderSettingsConvert) {
    ChromeFilter filter;
    filter.defineParameters();
    const ParameterMap d = test::ownDefaults<ChromeFilter>();
    QString log;

    // Without any older key: the seeds stay, and convert to the defaults' values.
    ParameterMap plain = d;
    ASSERT_TRUE(filter.readSettingElement("<setting></setting>", "Chrome", plain, log)) << qPrintable(log);
    // These values come from reading alone, before any conversion, and show what an older setting
    // means when it says nothing: map on, factory map, curve kind 0 and no file name.
    EXPECT_EQ(plain.value(ChromeFilter::kLegacyReflection).toBool(), true);
    EXPECT_EQ(plain.value(ChromeFilter::kLegacyFactoryMap).toBool(), true);
    EXPECT_EQ(plain.value(ChromeFilter::kLegacyCurveKind).toInt(), 0);
    EXPECT_TRUE(plain.value(ChromeFilter::kLegacyReflectionFile).toString().isEmpty());
    filter.fixUpParameters(plain, "Chrome");
    // A setting that never wrote its smoothness had the default one.
    EXPECT_EQ(plain.value(ChromeFilter::kSmoothness).toDouble(), 10.0);
    const ReflectionMapValue seeded(plain.value(ChromeFilter::kReflectionMap).toString());
    EXPECT_EQ(seeded.mode, ReflectionMapValue::kModeFromFile);
    // The default map names a file, but the converted one doesn't: the map is rebuilt from the
    // legacy keys, and the seed for the file is empty.
    EXPECT_TRUE(seeded.fileName.isEmpty());

    ParameterMap older = d;
    older.insert(keys::RandomSeed, 0);
    // The switch for the reflection is left out on purpose, so its seed of true must produce the
    // file mode expected below.
    const QString setting =
        "<setting>" + test::settingParam(keys::RandomSeed, "7") +
        test::settingParam(ChromeFilter::kLegacySmoothness, "42") +
        test::settingParam(ChromeFilter::kLegacyDirection, "30") +
        test::settingParam(ChromeFilter::kLegacyInclination, "20") +
        test::settingParam(ChromeFilter::kLegacyBrightness, "150") +
        test::settingParam(ChromeFilter::kLegacySharpness, "35") +
        test::settingParam(ChromeFilter::kLegacyReflectionFile, "Shiny Things.jpg") +
        test::settingParam(ChromeFilter::kLegacyReflectionStrength, "70") +
        test::settingParam(ChromeFilter::kLegacyReflectionBlur, "12") +
        test::settingParam(ChromeFilter::kLegacyFactoryMap, "0") +
        test::settingParam(ChromeFilter::kLegacyCurveKind, QString::number(bevel::BuiltIn)) +
        test::settingParam(ChromeFilter::kLegacyBuiltInProfile, QString::number(bevel::RoundedPeak)) +
        "</setting>";
    ASSERT_TRUE(filter.readSettingElement(setting, "Chrome", older, log)) << qPrintable(log);
    filter.fixUpParameters(older, "Chrome");
    EXPECT_EQ(older.value(ChromeFilter::kSeed).toInt(), 7);
    EXPECT_EQ(older.value(ChromeFilter::kSmoothness).toDouble(), 42.0);
    const LightingValue light(older.value(ChromeFilter::kLighting).toString());
    EXPECT_EQ(light.direction, 30.0);
    EXPECT_EQ(light.inclination, 20.0);
    // The older 150 is limited to 100, while the other light values pass through unchanged; the
    // old sharpness of 35 becomes the highlight size.
    EXPECT_EQ(light.brightness, 100.0);
    EXPECT_EQ(light.highlightSize, 35.0);
    const ReflectionMapValue map(older.value(ChromeFilter::kReflectionMap).toString());
    EXPECT_EQ(map.mode, ReflectionMapValue::kModeFromFile);
    EXPECT_EQ(map.fileName, QStringLiteral("Shiny Things.jpg"));
    EXPECT_EQ(map.strength, 70.0);
    EXPECT_EQ(map.blur, 12.0);
    EXPECT_FALSE(map.factory);
    BevelCurveRecord profile;
    // Brings the record to a known state first, so the two fields checked below come from the
    // converted text and not from leftover memory.
    profile.reset();
    profile.fromString(older.value(ChromeFilter::kProfile).toString());
    EXPECT_EQ(profile.curveKind, bevel::BuiltIn);
    EXPECT_EQ(profile.builtInProfile, bevel::RoundedPeak);

    // The map switched off.
    ParameterMap off = d;
    ASSERT_TRUE(filter.readSettingElement(
        "<setting>" + test::settingParam(ChromeFilter::kLegacyReflection, "0") + "</setting>", "Chrome", off,
        log));
    filter.fixUpParameters(off, "Chrome");
    // One legacy "0" is enough: the mode becomes none, whatever the default map in the same
    // parameter said.
    EXPECT_EQ(ReflectionMapValue(off.value(ChromeFilter::kReflectionMap).toString()).mode,
              ReflectionMapValue::kModeNone);
}

TEST(ChromeSettings, TheAdaptiveWidthFollowsTheShapesThickness) {
    // A 20-pixel band: 1.2 × its largest inside distance (about 10) at 50 %.
    const BufferPtr input = test::rampPicture<uchar>(kChromeBounds, 3);
    const BufferPtr maskBuffer = test::leftColumnsMask<uchar>(kChromeBounds, 20);
    // Wraps the mask buffer for the context, which keeps only a pointer to it; both must stay
    // alive while settings are read.
    SingleChannelImage<uchar> mask(*maskBuffer);
    ParameterMap p = test::effectDefaults<ChromeFilter>();
    RenderContext<uchar> context;
    context.parameters = &p;
    context.scaledMask = &mask;
    context.scaledImageBounds = kChromeBounds;
    // The mask's rectangle matches its 20 selected columns. The settings take their clip from it,
    // so the two have to agree.
    context.scaledMaskRect = Rect(0, 0, 20, kChromeBounds.bottom);
    context.maskRect = context.scaledMaskRect;
    context.wholeImageBounds = kChromeBounds;
    const ChromeSettings<uchar> s = ChromeSettings<uchar>::read(context);
    // Half of 1.2 × 10 is about 6. The range from 4 to 8 leaves room for how the distance in the
    // band is measured, yet would catch a width taken from the 83-pixel picture.
    EXPECT_GT(s.width, 4.0f);
    EXPECT_LT(s.width, 8.0f);
    // The default placement is inside, so the clip is the selection itself without a margin.
    EXPECT_EQ(s.clip, context.scaledMaskRect);
    // Fixed: pixels at the render scale.
    p.insert(ChromeFilter::kWidth, fixedWidth(12));
    p.insert(ChromeFilter::kPlacement, ChromeFilter::kOutside);
    // The context still points to p, so the second read sees the parameters just changed. At an
    // inverse scale of 2, the 12 pixels become 6 in the render, and the outside clip grows by 6 +
    // 1 = 7.
    context.inverseScale = 2.0;
    const ChromeSettings<uchar> fixed = ChromeSettings<uchar>::read(context);
    EXPECT_FLOAT_EQ(fixed.width, 6.0f);
    EXPECT_EQ(fixed.clip, context.scaledMaskRect.inflated(7));
}

// The map has to be ready before the metal is shaded, so the setup stage must stand first. The
// cast proves its type, and the key shows that its store belongs to Chrome's own map parameter.
TEST(ChromePipeline, TheMapIsSetUpFirstByOneTaskThenTheMetalHalfAndHalf) {
    ChromeFilter filter;
    ChromeRenderPipeline<uchar> pipeline(&filter);
    // An empty map is enough, so the two stages don't depend on any parameter being present.
    pipeline.buildStages(ParameterMap());
    const auto stages = pipeline.stages();
    ASSERT_EQ(stages.size(), 2u);
    auto* setup = dynamic_cast<SetupReflectionMapRenderStage<uchar>*>(stages[0].get());
    ASSERT_NE(setup, nullptr);
    EXPECT_EQ(setup->store().key(), ChromeFilter::kReflectionMap);
    RenderContext<uchar> context;
    // Eight tasks are offered and one is made: the map is prepared once, not once per thread.
    EXPECT_EQ(setup->createTasks(8, context).size(), 1u);
    EXPECT_EQ(stages[0]->progressWeight(context), 0.5);
    EXPECT_EQ(stages[1]->progressWeight(context), 0.5);
}

// An empty fixture, needed only so that the typed tests run for both sample types.
template <class T> class ChromeRenders : public ::testing::Test {};
using SampleTypes = ::testing::Types<uchar, ushort>;
TYPED_TEST_SUITE(ChromeRenders, SampleTypes);

TYPED_TEST(ChromeRenders, PixelsAtTheEdgeKeepThePicture) {
    using T = TypeParam;
    const std::shared_ptr<Filter> filter = test::umbrella();
    const BufferPtr input = test::rampPicture<T>(kChromeBounds, 3);
    const BufferPtr mask = test::leftColumnsMask<T>(kChromeBounds, 40);
    // Without a map the metal shows through a dark tint.
    ParameterMap p = smallChrome();
    // No smoothing, so nothing softens the bevel's edge and the column limits below can be strict.
    p.insert(ChromeFilter::kSmoothness, 0.0);
    p.insert(ChromeFilter::kTintAmount, 100);
    p.insert(ChromeFilter::kTintColor, colorToString(VTColor::fromRgb(20, 30, 40)));
    // Inside: nothing right of the selection moves; most of the bevel does.
    BufferPtr out = test::renderEffect<T>(filter, input, true, p, mask);
    EXPECT_EQ(test::changedPixels(*out, *input, 40, kChromeBounds.right, 3), 0);
    // More than half of the 40 × 61 = 2440 selected pixels must differ, or an effect that drew
    // nothing would pass the check before.
    EXPECT_GT(test::changedPixels(*out, *input, 0, 40, 3), 40 * kChromeBounds.bottom / 2);
    // Outside: the bevel lies right of the selection, within its width.
    p.insert(ChromeFilter::kPlacement, ChromeFilter::kOutside);
    // The same selection is now given as a rectangle too, columns 0 to 39, and the bevel is
    // expected to run past it.
    out = test::renderEffect<T>(filter, input, true, p, mask, Rect(0, 0, 40, kChromeBounds.bottom));
    // The first column that must stay untouched is 49: the selection ends at 40, the bevel is 8
    // wide, and one more pixel is allowed for its soft edge.
    EXPECT_EQ(test::changedPixels(*out, *input, 40 + 8 + 1, kChromeBounds.right, 3), 0);
    // Of the eight columns 40 to 47, 488 pixels, more than half have to change.
    EXPECT_GT(test::changedPixels(*out, *input, 40, 48, 3), 4 * kChromeBounds.bottom);
}

TYPED_TEST(ChromeRenders, TheTintMultipliesTheMetal) {
    using T = TypeParam;
    const std::shared_ptr<Filter> filter = test::umbrella();
    const BufferPtr input = test::rampPicture<T>(kChromeBounds, 3);
    ParameterMap p = smallChrome();
    // Rendered with the default tint. That colour isn't white, so equality with the white tint
    // below also means that the default amount leaves the metal untinted.
    const BufferPtr plain = test::renderEffect<T>(filter, input, true, p);
    // White leaves the colour at any amount.
    p.insert(ChromeFilter::kTintAmount, 100);
    p.insert(ChromeFilter::kTintColor, colorToString(VTColor::fromRgb(255, 255, 255)));
    EXPECT_TRUE(test::sameSamples(*plain, *test::renderEffect<T>(filter, input, true, p)));
    // Black at full amount: the metal is black where it covers the picture whole.
    p.insert(ChromeFilter::kTintColor, colorToString(VTColor::fromRgb(0, 0, 0)));
    const BufferPtr black = test::renderEffect<T>(filter, input, true, p);
    // The window keeps at least 20 pixels from every side, well past the 8-pixel bevel, so no part
    // of the picture may shine through there.
    for (int y = 20; y < 40; ++y)
        for (int x = 20; x < 60; ++x)
            for (int c = 0; c < 3; ++c)
                ASSERT_EQ(reinterpret_cast<const T*>(black->pixelAddress(x, y))[c], T(0));
}

// With a blurred top or a surface every tile's height map copies the render's distances, measured
// once. The pixels are those each tile gave when it measured its own (their FNV-1a hashes, taken
// before the tiles shared), for tiles of any size.
TYPED_TEST(ChromeRenders, TilesShareTheDistancesUnderASmoothedTopOrASurface) {
    using T = TypeParam;
    const std::shared_ptr<Filter> filter = test::umbrella();
    const BufferPtr input = test::rampPicture<T>(kChromeBounds, 3);
    const BufferPtr mask = test::leftColumnsMask<T>(kChromeBounds, 60);
    const bool eight = sizeof(T) == 1;
    // The hashes pin exact pixels, one per sample size, so any intended change of the shading
    // needs new numbers for all six. The cases pair a smoothed top, lumps and pits with both
    // placements.
    const struct {
        double smoothness;
        std::int32_t surface;
        std::int32_t placement;
        std::uint64_t hash8, hash16;
    } cases[] = {{100.0, ChromeFilter::kNoSurface, ChromeFilter::kInside, 8897905284161661563u, 17959637638046015745u},
                 {0.0, ChromeFilter::kLumps, ChromeFilter::kInside, 13033837223068882483u, 1073357441818639731u},
                 {60.0, ChromeFilter::kPits, ChromeFilter::kOutside, 18342054535483551108u, 4005860217141218306u}};
    // Runs over the pixels row by row from the left edge, width × pixelBytes bytes each time, so
    // bytes outside the bounds never enter the hash. Because it works on bytes, a 16-bit picture
    // is hashed sample half by sample half.
    auto hashOf = [](const VTImageBuffer& b) {
        std::uint64_t h = 1469598103934665603ull;
        for (int y = b.bounds.top; y < b.bounds.bottom; ++y)
            for (int i = 0; i < b.bounds.width() * b.pixelBytes; ++i)
                h = (h ^ b.pixelAddress(b.bounds.left, y)[i]) * 1099511628211ull;
        return h;
    };
    for (const auto& c : cases) {
        ParameterMap p = smallChrome();
        p.insert(ChromeFilter::kSmoothness, c.smoothness);
        p.insert(ChromeFilter::kSurface, c.surface);
        p.insert(ChromeFilter::kPlacement, c.placement);
        // A tile of 512 holds the whole 83 × 61 picture, while 16 needs at least 6 × 4 tiles. Both
        // must give the same hash, so distances may not depend on the tile.
        for (int tile : {512, 16}) {
            const BufferPtr out = test::renderTiled<T>(tile, filter, input, true, p, mask);
            EXPECT_EQ(hashOf(*out), eight ? c.hash8 : c.hash16) << c.smoothness << ", tiles of " << tile;
        }
    }
}

// Texts a converted or hand-made setting may carry render with their fallbacks.
TYPED_TEST(ChromeRenders, MissingFilesAndBrokenTextsFallBack) {
    using T = TypeParam;
    const std::shared_ptr<Filter> filter = test::umbrella();
    const BufferPtr input = test::rampPicture<T>(kChromeBounds, 4);
    ParameterMap p = smallChrome();
    // Kept as a reference and compared again after the loop, to show that the broken texts and
    // missing files left nothing behind that alters a later render.
    const BufferPtr none = test::renderEffect<T>(filter, input, true, p);
    const struct {
        std::int32_t key;
        QString text;
        QString fallback;
    } cases[] = {
        // A file mode that names no file reads no file: the stand-in of zeros, as for a missing one.
        {ChromeFilter::kReflectionMap, chromeMapText(ReflectionMapValue::kModeFromFile, QString()),
         chromeMapText(ReflectionMapValue::kModeFromFile, QStringLiteral("no such map.jpg"))},
        {ChromeFilter::kReflectionMap, QStringLiteral("1*^*broken"),
         p[ChromeFilter::kReflectionMap].toString()},
        {ChromeFilter::kProfile, QStringLiteral("not a curve"), QString()},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(qPrintable(c.text));
        // Both maps start from the same parameters and differ in one key, so equal pictures mean
        // that the bad text was treated exactly like its fallback.
        ParameterMap broken = p;
        broken.insert(c.key, c.text);
        ParameterMap fallback = p;
        fallback.insert(c.key, c.fallback);
        EXPECT_TRUE(test::sameSamples(*test::renderEffect<T>(filter, input, true, fallback),
                                      *test::renderEffect<T>(filter, input, true, broken)));
    }
    EXPECT_TRUE(test::sameSamples(*none, *test::renderEffect<T>(filter, input, true, p)));
    // The amount must be above 0, or the colour would have no influence and the comparison would
    // pass for any text. An unreadable colour has to act like a default-constructed VTColor.
    p.insert(ChromeFilter::kTintAmount, 60);
    p.insert(ChromeFilter::kTintColor, QStringLiteral("no colour at all"));
    const BufferPtr unreadable = test::renderEffect<T>(filter, input, true, p);
    p.insert(ChromeFilter::kTintColor, colorToString(VTColor()));
    EXPECT_TRUE(test::sameSamples(*unreadable, *test::renderEffect<T>(filter, input, true, p)));
}

// Uses the base fixture as it is; its m_loads counts the map loads, which the test reads after its
// renders.
class ChromeMap : public test::CountedReflectionMapFolder {};

// The count after each render tells whether a map was reused: 1 for the first use, still 1 for a
// repeat, 2 once Diamond Plate asks for the same file, and 3 when only the blur differs. The order
// matters, because each step relies on the maps left by the ones before.
TEST_F(ChromeMap, TheMapIsLoadedOncePerValueAndKeptApartFromDiamondPlates) {
    const std::shared_ptr<Filter> filter = test::umbrella();
    const BufferPtr input = test::rampPicture<uchar>(kChromeBounds, 3);
    const BufferPtr mask = test::leftColumnsMask<uchar>(kChromeBounds, 50);
    ParameterMap p = smallChrome();
    // Without a map nothing is loaded, which the count of 1 after the next render confirms; this
    // picture also shows later that the sky really changes the shading.
    const BufferPtr none = render8(p, input, mask);
    const QString sky =
        chromeMapText(ReflectionMapValue::kModeFromFile, QStringLiteral("sky.png"), 80.0, 10.0);
    p.insert(ChromeFilter::kReflectionMap, sky);
    // Tiles of 20 split the 50 selected columns, so a map loaded per tile would push the count
    // above 1.
    const BufferPtr first = test::renderTiled<uchar>(20, filter, input, true, p, mask);
    EXPECT_EQ(m_loads, 1);
    EXPECT_FALSE(test::sameSamples(*none, *first));
    // Every tile and thread shades with the one map.
    EXPECT_TRUE(test::sameSamples(*first, *test::renderEffect<uchar>(filter, input, false, p, mask)));
    // The second render has the same value, so the map kept from the first serves it as well, not
    // just tiles of one render.
    EXPECT_EQ(m_loads, 1);
    // Diamond Plate keeps its own map of the same file; Chrome's stays.
    ParameterMap plate = test::effectDefaults<DiamondPlateFilter>();
    plate.insert(DiamondPlateFilter::kReflectionMap, sky);
    // The picture is ignored; only the extra load matters.
    test::renderEffect<uchar>(filter, input, true, plate);
    EXPECT_EQ(m_loads, 2);
    EXPECT_TRUE(test::sameSamples(*first, *test::renderEffect<uchar>(filter, input, true, p, mask)));
    // Still 2: had the other effect's map replaced Chrome's, rendering again would have needed a
    // third load.
    EXPECT_EQ(m_loads, 2);
    // Another blur is another map.
    p.insert(ChromeFilter::kReflectionMap,
             chromeMapText(ReflectionMapValue::kModeFromFile, QStringLiteral("sky.png"), 80.0, 30.0));
    test::renderEffect<uchar>(filter, input, true, p, mask);
    EXPECT_EQ(m_loads, 3);
}
