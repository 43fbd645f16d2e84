/*
 * Checks the diamond plate effect from the inside out: first the height field of the tread, then
 * how parameters become fitted angles and sizes, then defaults and the conversion of older
 * settings, and last whole renders. The render tests start from one small plate without a map,
 * change a parameter or two and compare buffers, so no expected picture has to be stored. Within a
 * test the same parameter map is carried from step to step, so an earlier insert still acts on
 * later renders unless it is put back.
 */
#include "EffectRenderTestSupport.h"
#include "ReflectionMapTestSupport.h"
#include "effects/diamondplate/DiamondPlateFilter.h"
#include "effects/diamondplate/DiamondPlateSettings.h"
#include "effects/diamondplate/DiamondPlateTread.h"
#include "filter/values/VTColorText.h"
#include "renderkit/reflection/ReflectionMapServices.h"
#include "renderkit/reflection/ReflectionMapValue.h"
#include "renderkit/shading/LightingValue.h"
#include "tests/support/BufferTestSupport.h"

#include "render/RenderTuning.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <memory>

using namespace lustrane;

namespace {

using BufferPtr = std::shared_ptr<VTImageBuffer>;
using RestoreDiamondPlate = test::RestoreEffect<DiamondPlateFilter>;

// 83 by 61 is a multiple of none of the tile sizes used below, so there are always cut-off tiles
// at the borders: a size of 23 leaves 14 pixels over across and 15 down.
const Rect kDiamondPlateBounds(0, 0, 83, 61);

// Parameters hold a reflection map as text, so the tests fill the value and format it. The factory
// flag is false here, while the effect's own default has it true. Strength and blur are part of
// the text too, so a change of blur alone gives another map value.
QString diamondPlateMapText(int mode, const QString& file, double strength = 100.0, double blur = 0.0) {
    ReflectionMapValue v;
    v.mode = mode;
    v.factory = false;
    v.strength = strength;
    v.blur = blur;
    v.fileName = file;
    return formatReflectionMapValue(v);
}

// Small bars so that the little picture holds several repeats; no map unless a test gives one.
ParameterMap smallPlate() {
    ParameterMap p = test::effectDefaults<DiamondPlateFilter>();
    // The period equals the feature size (the settings test gets P = 300 from 300), so 40 pixels
    // put about two repeats across the 83 pixels and one and a half down the 61.
    p.insert(DiamondPlateFilter::kFeatureSize, ScaledValue(ScaledValue::kFixed, 40).toString());
    // The default setting names a picture file. Replacing it keeps the render tests free of any
    // file and gives the plain plate that the map tests compare against.
    p.insert(DiamondPlateFilter::kReflectionMap,
             diamondPlateMapText(ReflectionMapValue::kModeNone, QString()));
    return p;
}

// The largest difference of any sample, and how many samples differ.
struct Difference {
    int largest = 0;
    int count = 0;
};
// T must be the sample type of both buffers, and b must cover the bounds of a with at least as
// many channels, because only a is asked for its size. Two ushort samples differ by at most 65535,
// which fits an int.
template <class T> Difference difference(const VTImageBuffer& a, const VTImageBuffer& b) {
    Difference d;
    for (int y = a.bounds.top; y < a.bounds.bottom; ++y)
        for (int x = a.bounds.left; x < a.bounds.right; ++x)
            for (int c = 0; c < a.channels; ++c) {
                const int e = std::abs(int(reinterpret_cast<const T*>(a.pixelAddress(x, y))[c]) -
                                       int(reinterpret_cast<const T*>(b.pixelAddress(x, y))[c]));
                d.largest = std::max(d.largest, e);
                // Adds one per sample, not per pixel: a pixel that is off in three channels counts
                // three times.
                d.count += e != 0;
            }
    return d;
}

} // namespace

TEST(DiamondPlateTread, SetUpAndShape) {
    DiamondPlateTread t;
    // The period P is twice the bar length, 2 × 30 = 60. F is the bevel share of the bar width,
    // 0.375 × 10 = 3.75, and E is half of F.
    EXPECT_EQ(t.setUp(30, 10, 0.375, 0.5, 1), 0);
    EXPECT_DOUBLE_EQ(t.A, 30);
    EXPECT_DOUBLE_EQ(t.B, 10);
    EXPECT_DOUBLE_EQ(t.P, 60);
    EXPECT_DOUBLE_EQ(t.E, 1.875);
    EXPECT_DOUBLE_EQ(t.F, 3.75);
    EXPECT_DOUBLE_EQ(t.G, 10);
    EXPECT_DOUBLE_EQ(t.H, 20);
    // A small bevel keeps the floors.
    DiamondPlateTread small;
    // Here 0.1 × 10 would give F = 1 and E = 0.5, so both are raised to their floors of 1.5 and
    // 0.75.
    small.setUp(30, 10, 0.1, 0.5, 1);
    EXPECT_DOUBLE_EQ(small.E, 0.75);
    EXPECT_DOUBLE_EQ(small.F, 1.5);
    // Periodic in both directions; a plateau at 1 and gaps at 0 somewhere in a period.
    float lowest = 2.0f, highest = -1.0f;
    // Steps of 1.5 from 0.25 visit 40 × 40 points of one 60-pixel period, close enough together to
    // land on a plateau and in a gap.
    for (double y = 0.25; y < 60; y += 1.5)
        for (double x = 0.25; x < 60; x += 1.5) {
            const float h = t.heightAt(x, y);
            EXPECT_NEAR(h, t.heightAt(x + 60, y), 1e-5);
            EXPECT_NEAR(h, t.heightAt(x, y + 60), 1e-5);
            lowest = std::min(lowest, h);
            highest = std::max(highest, h);
        }
    // The extremes must be 0 and 1 themselves, not merely near them. Since they are the minimum
    // and maximum over all sampled points, this also shows that no sampled height leaves that
    // range.
    EXPECT_FLOAT_EQ(lowest, 0.0f);
    EXPECT_FLOAT_EQ(highest, 1.0f);
}

TEST(DiamondPlateSettings, SeamlessFitting) {
    ParameterMap p = test::ownDefaults<DiamondPlateFilter>();
    p.insert(DiamondPlateFilter::kSeamless, true);
    const Rect sel(0, 0, 1000, 600);
    // With seamless tiling the angle goes to the nearest multiple of 45 degrees: 30 is nearer to
    // 45 than to 0, 70 nearer to 90, and -20 nearer to 0.
    const struct {
        int orientation;
        double degrees;
    } cases[] = {{30, 45}, {70, 90}, {-20, 0}, {0, 0}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.orientation);
        p.insert(DiamondPlateFilter::kOrientation, c.orientation);
        // The tolerance ties the settings to this shortened degree factor. At 45 degrees the full
        // value of pi / 180 would give an angle about 2.3e-8 larger, far outside 1e-12.
        EXPECT_NEAR(DiamondPlateSettings::read(p, sel, sel, sel, 1.0).theta, c.degrees * 0.017453292, 1e-12);
    }
    // 1000 wide, a 300-pixel feature: three repeats of 1000 / 3.
    p.insert(DiamondPlateFilter::kOrientation, 0);
    p.insert(DiamondPlateFilter::kFeatureSize, ScaledValue(ScaledValue::kFixed, 300).toString());
    // 1000 / 300 = 3.33 rounds to 3. The height of 600 is no whole number of such repeats, so here
    // it is the width that decides the size.
    EXPECT_NEAR(DiamondPlateSettings::read(p, sel, sel, sel, 1.0).featureSize, 1000.0 / 3.0, 1e-9);
    // Narrower than half a repeat: still one.
    const Rect narrow(0, 0, 100, 600);
    // 100 / 300 = 0.33 would round to no repeat at all, and a division by that count would fail;
    // the count is held at one, so the feature becomes as wide as the selection.
    EXPECT_NEAR(DiamondPlateSettings::read(p, narrow, narrow, narrow, 1.0).featureSize, 100.0, 1e-9);
    // Aspect ratio 3: bars three times as long as wide, period h.
    p.insert(DiamondPlateFilter::kSeamless, false);
    // The feature size of 300 is still in the map. Without the seamless fit it stays 300 instead
    // of becoming 333.3, and A is half of the period.
    const DiamondPlateSettings s = DiamondPlateSettings::read(p, sel, sel, sel, 1.0);
    EXPECT_NEAR(s.tread.A, 150.0, 1e-9);
    EXPECT_NEAR(s.tread.P, 300.0, 1e-9);
}

TEST(DiamondPlateFilter, DefaultsAndConversion) {
    const ParameterMap d = test::ownDefaults<DiamondPlateFilter>();
    EXPECT_EQ(test::ownKeyCount(DiamondPlateFilter::kCode), 13);
    const ScaledValue size = parseScaledValue(d[DiamondPlateFilter::kFeatureSize].toString());
    EXPECT_EQ(size.mode, ScaledValue::kAdaptive);
    EXPECT_EQ(size.value, 50.0);
    const ReflectionMapValue map(d[DiamondPlateFilter::kReflectionMap].toString());
    EXPECT_EQ(map.mode, ReflectionMapValue::kModeFromFile);
    EXPECT_TRUE(map.factory);
    EXPECT_EQ(map.fileName, QStringLiteral("Nature - Outdoor.jpg"));
    const LightingValue light(d[DiamondPlateFilter::kLighting].toString());
    EXPECT_EQ(light.direction, 90.0);
    EXPECT_EQ(light.inclination, 60.0);
    EXPECT_EQ(light.brightness, 80.0);
    EXPECT_EQ(light.highlightSize, 80.0);
    EXPECT_EQ(d[DiamondPlateFilter::kMetalColor].toString(), colorToString(VTColor::fromRgb(219, 219, 219)));

    DiamondPlateFilter filter;
    filter.defineParameters();
    EXPECT_EQ(filter.shortName(), QStringLiteral("DiamondPlate"));
    EXPECT_EQ(filter.outputLayerMode(0, d), 1);
    // Begins with the current defaults, so each value checked after the conversion shows that the
    // older key replaced a default.
    ParameterMap map2 = d;
    QString log;
    const QString setting = "<setting>" + test::settingParam(keys::RandomSeed, "7") +
                            test::settingParam(DiamondPlateFilter::kLegacyTile, "1") +
                            test::settingParam(DiamondPlateFilter::kLegacyFillColor, "RGB: 1 2 3 ") +
                            test::settingParam(DiamondPlateFilter::kLegacyOrientation, "30") +
                            test::settingParam(DiamondPlateFilter::kLegacyReflection, "0") + "</setting>";
    // The shared seed starts at 0, so the 7 expected below can only come from the setting element.
    map2.insert(keys::RandomSeed, 0);
    ASSERT_TRUE(filter.readSettingElement(setting, "DiamondPlate", map2, log)) << qPrintable(log);
    // Has to come after the read, since it works on what the element left in the map. The checks
    // then look at the current keys only, such as a legacy reflection of 0 that has become the
    // mode for no map.
    filter.fixUpParameters(map2, "DiamondPlate");
    EXPECT_EQ(map2.value(DiamondPlateFilter::kSeed).toInt(), 7);
    EXPECT_TRUE(map2.value(DiamondPlateFilter::kSeamless).toBool());
    EXPECT_EQ(map2.value(DiamondPlateFilter::kMetalColor).toString(), QStringLiteral("RGB: 1 2 3 "));
    EXPECT_EQ(map2.value(DiamondPlateFilter::kOrientation).toInt(), 30);
    EXPECT_EQ(ReflectionMapValue(map2.value(DiamondPlateFilter::kReflectionMap).toString()).mode,
              ReflectionMapValue::kModeNone);
    // Without the reflection keys the seeds ask for a map from a file that has no name.
    ParameterMap map3 = d;
    // An empty element still succeeds. The default map d names a file, yet the name is gone
    // afterwards, so the conversion replaces the default map rather than keeping it.
    ASSERT_TRUE(filter.readSettingElement("<setting></setting>", "DiamondPlate", map3, log));
    filter.fixUpParameters(map3, "DiamondPlate");
    const ReflectionMapValue seeded(map3.value(DiamondPlateFilter::kReflectionMap).toString());
    EXPECT_EQ(seeded.mode, ReflectionMapValue::kModeFromFile);
    EXPECT_TRUE(seeded.fileName.isEmpty());
}

// Empty on purpose: it only gives the typed tests a fixture, so that each runs once with uchar and
// once with ushort samples.
template <class T> class DiamondPlateRenders : public ::testing::Test {};
using SampleTypes = ::testing::Types<uchar, ushort>;
TYPED_TEST_SUITE(DiamondPlateRenders, SampleTypes);

TYPED_TEST(DiamondPlateRenders, SamePixelsForAnyTilingAndThreads) {
    using T = TypeParam;
    RestoreDiamondPlate restore;
    for (int channels : {3, 4}) {
        SCOPED_TRACE(channels);
        const BufferPtr input = test::rampPicture<T>(kDiamondPlateBounds, channels);
        ParameterMap p = smallPlate();
        // Without smoothing every height is a function of its position alone: exact.
        p.insert(DiamondPlateFilter::kSmoothness, 0);
        // A tile size of 100000 is larger than the picture, so the first render is a single piece;
        // the second is cut into tiles of 23 with threads switched on.
        BufferPtr whole = test::renderTiled<T>(100000, test::umbrella(), input, false, p);
        BufferPtr tiled = test::renderTiled<T>(23, test::umbrella(), input, true, p);
        EXPECT_TRUE(test::sameSamples(*whole, *tiled));
        // Guards against two equal renders that both did nothing: more than 2531 of the 5063
        // pixels must differ from the input.
        EXPECT_GT(test::changedPixels(*whole, *input, 0, kDiamondPlateBounds.right, 3),
                  kDiamondPlateBounds.width() * kDiamondPlateBounds.height() / 2);
        // The smoothing of a part reaches far enough that a tile's edge does not show.
        p.insert(DiamondPlateFilter::kSmoothness, 100);
        whole = test::renderTiled<T>(100000, test::umbrella(), input, false, p);
        tiled = test::renderTiled<T>(23, test::umbrella(), input, true, p);
        const Difference d = difference<T>(*whole, *tiled);
        // With smoothing, a tile computes its heights from its own surroundings, so tiny rounding
        // differences are allowed: at most one step, in at most 50 samples of the whole picture.
        EXPECT_LE(d.largest, 1);
        EXPECT_LE(d.count, kDiamondPlateBounds.width() * kDiamondPlateBounds.height() / 100);
        p.insert(DiamondPlateFilter::kSeed, 5);
        const BufferPtr reseeded = test::renderTiled<T>(100000, test::umbrella(), input, false, p);
        EXPECT_FALSE(test::sameSamples(*whole, *reseeded));
    }
}

// Without a map the highlight colour plays no part; a map from a file that names no file is the
// loader's stand-in of zeros, which darkens the plate's reflection, not no map.
TYPED_TEST(DiamondPlateRenders, NoMapAndTheHighlightColour) {
    using T = TypeParam;
    RestoreDiamondPlate restore;
    const BufferPtr input = test::rampPicture<T>(kDiamondPlateBounds, 4);
    ParameterMap p = smallPlate();
    const BufferPtr plain = test::renderTiled<T>(40, test::umbrella(), input, true, p);
    // Parsing the stored text and writing it back leaves direction, brightness and the other
    // lighting fields alone, so only the highlight colour changes.
    LightingValue light(p[DiamondPlateFilter::kLighting].toString());
    light.color.samples[0] = 0.0;
    light.color.samples[1] = 0.5;
    p.insert(DiamondPlateFilter::kLighting, light.toString());
    EXPECT_TRUE(test::sameSamples(*plain, *test::renderTiled<T>(40, test::umbrella(), input, true, p)));
    p.insert(DiamondPlateFilter::kReflectionMap,
             diamondPlateMapText(ReflectionMapValue::kModeFromFile, QString()));
    EXPECT_FALSE(test::sameSamples(*plain, *test::renderTiled<T>(40, test::umbrella(), input, true, p)));
    // Back to no map, so that the two colour renders below differ in nothing but the metal colour
    // text.
    p.insert(DiamondPlateFilter::kReflectionMap, smallPlate()[DiamondPlateFilter::kReflectionMap]);
    // An unreadable colour text is the default grey.
    p.insert(DiamondPlateFilter::kMetalColor, QStringLiteral("no colour at all"));
    const BufferPtr unreadable = test::renderTiled<T>(40, test::umbrella(), input, true, p);
    // The fallback for unreadable text is 192 in each channel, not the effect's own default of
    // 219, so comparing with a default plate would fail here.
    p.insert(DiamondPlateFilter::kMetalColor, colorToString(VTColor::fromRgb(192, 192, 192)));
    EXPECT_TRUE(test::sameSamples(*unreadable, *test::renderTiled<T>(40, test::umbrella(), input, true, p)));
    // The plate is opaque.
    for (int y = 0; y < kDiamondPlateBounds.bottom; ++y)
        for (int x = 0; x < kDiamondPlateBounds.right; ++x)
            ASSERT_EQ(reinterpret_cast<const T*>(plain->pixelAddress(x, y))[3], SampleTraits<T>::full);
}

TYPED_TEST(DiamondPlateRenders, OutputStaysInsideTheSelection) {
    using T = TypeParam;
    RestoreDiamondPlate restore;
    test::expectOutputInsideLeftColumns<T>(kDiamondPlateBounds, smallPlate());
}

// The base class supplies m_loads, the running count of map loads that the test below reads after
// its renders.
class DiamondPlateMap : public test::CountedReflectionMapFolder {};

TEST_F(DiamondPlateMap, TheMapIsLoadedOncePerValueAndShadesThePlate) {
    RestoreDiamondPlate restore;
    // Held in a named variable to the end of the test, so its setting covers every render; an
    // unnamed temporary would end on this line.
    const RenderTuningScope tiles(30);
    // All renders go through this one instance, so a count that stays at 1 shows that the loaded
    // map is kept from one render to the next.
    const std::shared_ptr<Filter> filter = test::umbrella();
    const BufferPtr input = test::rampPicture<uchar>(kDiamondPlateBounds, 3);
    ParameterMap p = smallPlate();
    const BufferPtr none = test::renderEffect<uchar>(filter, input, true, p);
    p.insert(DiamondPlateFilter::kReflectionMap,
             diamondPlateMapText(ReflectionMapValue::kModeFromFile, QStringLiteral("sky.png")));
    const BufferPtr first = test::renderEffect<uchar>(filter, input, true, p);
    EXPECT_EQ(m_loads, 1);
    EXPECT_FALSE(test::sameSamples(*none, *first));
    // The highlight takes the metal colour, whatever the lighting's own colour.
    LightingValue light(p[DiamondPlateFilter::kLighting].toString());
    light.color.samples[1] = 0.25;
    p.insert(DiamondPlateFilter::kLighting, light.toString());
    const BufferPtr second = test::renderEffect<uchar>(filter, input, true, p);
    // Only the lighting text changed, so the map value is the same and no second load is due.
    EXPECT_EQ(m_loads, 1);
    EXPECT_TRUE(test::sameSamples(*first, *second));
    p.insert(DiamondPlateFilter::kReflectionMap,
             diamondPlateMapText(ReflectionMapValue::kModeFromFile, QStringLiteral("sky.png"), 100.0, 20.0));
    test::renderEffect<uchar>(filter, input, true, p);
    // The file is the same but the blur is now 20, and the map is loaded per value, not per file
    // name.
    EXPECT_EQ(m_loads, 2);
    // A broken text is no map: the plate renders as without one.
    p.insert(DiamondPlateFilter::kReflectionMap, QStringLiteral("1*^*broken"));
    // The lighting still has the altered colour from above. The result equals the first render all
    // the same, because that colour has no effect without a map.
    EXPECT_TRUE(test::sameSamples(*none, *test::renderEffect<uchar>(filter, input, true, p)));
}
