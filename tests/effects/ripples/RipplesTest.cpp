/*
 * Exercises the ripples effect from its settings down to its finished pixels. The first tests read
 * parameter defaults, the output rectangle and settings under older keys. The next ones call the
 * wave and height code directly, with fixed seeds and numbers, so a failure there points at the
 * arithmetic and not at the compositing. The last ones render small pictures at 8 and 16 bits per
 * sample and compare them with their input or with each other. Tests that ask for unchanged pixels
 * are paired, where the settings allow it, with a check that something did change.
 */
#include "EffectFilterTestSupport.h"
#include "EffectRenderTestSupport.h"
#include "effects/ripples/RipplesFilter.h"
#include "effects/ripples/RipplesHeightField.h"
#include "filter/ParameterKeys.h"
#include "filter/ParameterRegistry.h"
#include "filter/values/ScaledValue.h"
#include "image/SampleTraits.h"
#include "renderkit/reflection/ReflectionMapValue.h"
#include "renderkit/shading/LightingValue.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>

using namespace lustrane;

namespace {

using BufferPtr = std::shared_ptr<VTImageBuffer>;

// Collects every key registered under the effect's code with its default. The tests that call this
// run defineParameters on a filter first, and then change single keys in their own copy of the
// map.
ParameterMap ripplesDefaults() {
    ParameterMap map;
    for (std::int32_t key : parameterKeysOfEffect(RipplesFilter::kCode))
        map.insert(key, parameterDefault(key));
    return map;
}

// The defaults are held as text, so this sends them through the value parsers and checks the
// fields that come out. The numbers are whole and exact in a double, so plain equality is enough.
TEST(RipplesFilter, DefaultsParseBack) {
    RipplesFilter filter;
    filter.defineParameters();
    const ScaledValue wavelength = parseScaledValue(parameterDefault(RipplesFilter::kWavelength).toString());
    EXPECT_EQ(wavelength.value, 34.0);
    EXPECT_EQ(wavelength.mode, ScaledValue::kAdaptive);
    const ReflectionMapValue map(parameterDefault(RipplesFilter::kReflectionMap).toString());
    EXPECT_EQ(map.mode, ReflectionMapValue::kModeFromFile);
    EXPECT_TRUE(map.factory);
    EXPECT_EQ(map.strength, 25.0);
    EXPECT_EQ(map.fileName, QStringLiteral("Nature - Beach.jpg"));
    const LightingValue light(parameterDefault(RipplesFilter::kLighting).toString());
    EXPECT_EQ(light.direction, 60.0);
    EXPECT_EQ(light.inclination, 60.0);
    EXPECT_EQ(light.brightness, 50.0);
    EXPECT_EQ(light.highlightSize, 30.0);
}

TEST(RipplesFilter, OutputRectangleCoversThePictureOnlyWhenDrawnOutside) {
    RipplesFilter filter;
    filter.defineParameters();
    // The rectangle starts away from the origin and is taller than wide (100 by 200), so a swapped
    // axis or a dropped offset shows up in the comparison.
    const Rect input(10, 20, 110, 220);
    struct Case {
        bool outside;
        std::int32_t generator;
        bool grows;
    };
    // Selection edge ripples grow the rectangle even with Draw Outside off. The other two
    // generator settings without it must hand the input rectangle back untouched.
    const Case cases[] = {{true, RipplesFilter::kRaindropRipples, true},
                          {false, RipplesFilter::kRaindropRipples, false},
                          {false, RipplesFilter::kNoRipples, false},
                          {false, RipplesFilter::kSelectionEdge, true}};
    for (const Case& c : cases) {
        ParameterMap map = ripplesDefaults();
        map.insert(RipplesFilter::kDrawOutside, c.outside);
        map.insert(RipplesFilter::kGenerator, c.generator);
        // The grown rectangle is expected in full, not clipped to the 500 by 500 rectangle passed
        // along with the input.
        EXPECT_EQ(filter.outputRectForInput(input, Rect(0, 0, 500, 500), 1.0, map),
                  c.grows ? input.inflated(1000000) : input);
    }
}

TEST(RipplesFilter, OlderSettingsConvertLightingAndMap) {
    RipplesFilter filter;
    filter.defineParameters();
    struct Case {
        const char* name;
        QString params;
        double strength;
        QString file;
        double brightness;
        int seed;
    };
    // The stored strength is halved on conversion: 40 becomes 20. With nothing stored the result
    // is strength 0 and brightness 80, not the 25 and 50 that a fresh default map holds.
    const Case cases[] = {
        {"nothing stored", QString(), 0.0, QString(), 80.0, 0},
        {"strength 40, beach map, seed 9",
         test::settingParam(RipplesFilter::kLegacyMapStrength, "40") +
             test::settingParam(RipplesFilter::kLegacyMapFile, "Nature - Beach.jpg") +
             test::settingParam(RipplesFilter::kLegacyBrightness, "70") +
             test::settingParam(keys::RandomSeed, "9"),
         20.0, QStringLiteral("Nature - Beach.jpg"), 70.0, 9},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ParameterMap map = ripplesDefaults();
        // Puts the seed at a known 0, so the case with nothing stored does not depend on the
        // registered default.
        map.remove(keys::RandomSeed);
        map.insert(keys::RandomSeed, 0);
        QString log;
        // A failed read ends the test and prints the log, since the checks below would then look
        // at an unconverted map. The conversion is complete only after fixUpParameters, so that
        // call has to follow the read.
        ASSERT_TRUE(filter.readSettingElement("<setting>" + c.params + "</setting>", "Ripples", map, log))
            << qPrintable(log);
        filter.fixUpParameters(map, "Ripples");
        const ReflectionMapValue value(map.value(RipplesFilter::kReflectionMap).toString());
        // Mode and factory flag are the same in both cases, even where no file name was stored.
        EXPECT_EQ(value.mode, ReflectionMapValue::kModeFromFile);
        EXPECT_TRUE(value.factory);
        EXPECT_EQ(value.strength, c.strength);
        EXPECT_EQ(value.blur, 0.0);
        EXPECT_EQ(value.fileName, c.file);
        const LightingValue light(map.value(RipplesFilter::kLighting).toString());
        EXPECT_EQ(light.brightness, c.brightness);
        // Never stored: the lighting defaults.
        EXPECT_EQ(light.direction, 135.0);
        // The registered defaults are direction 60 and highlight size 30, so values merely left
        // over from ripplesDefaults would fail these two checks.
        EXPECT_EQ(light.highlightSize, 50.0);
        EXPECT_EQ(map.value(RipplesFilter::kSeed).toInt(), c.seed);
    }
}

TEST(RipplesHeightField, RaindropsLandWhereTheSeedPutsThem) {
    // Count 3, seed 1: the positions are fixed numbers, so a change in how many random values are
    // drawn, or in which order, fails here and would also move the drops in users' saved settings.
    const std::vector<RippleDrop> drops = placeRaindrops(3, 1, Rect(0, 0, 1000, 1000), 10.0);
    ASSERT_EQ(drops.size(), 3u);
    const double centres[3][2] = {{263.0756, 511.2106}, {65.5345, 437.9184}, {358.5928, 869.3858}};
    for (int i = 0; i < 3; ++i) {
        // The table lists four decimals, so half a unit of the last one is the tolerance.
        EXPECT_NEAR(drops[i].cx, centres[i][0], 5e-5);
        EXPECT_NEAR(drops[i].cy, centres[i][1], 5e-5);
    }
    EXPECT_EQ(drops[0].delay, 0.0);
    // One drop sits in the middle, drawn without the generator.
    const std::vector<RippleDrop> one = placeRaindrops(1, 1, Rect(0, 0, 1000, 501), 10.0);
    ASSERT_EQ(one.size(), 1u);
    // The middle is taken between the first and last pixel: (0 + 999) / 2 = 499.5 across and (0 +
    // 500) / 2 = 250 down.
    EXPECT_EQ(one[0].cx, 499.5);
    EXPECT_EQ(one[0].cy, 250.0);
    // A count of zero is valid and gives an empty list.
    EXPECT_TRUE(placeRaindrops(0, 1, Rect(0, 0, 10, 10), 1.0).empty());
}

TEST(RipplesHeightField, WaveStaysWithinOneAndRestsAtHalfTheAmplitude) {
    const double g = ripplesSurfaceConstant(Rect(0, 0, 500, 500));
    EXPECT_NEAR(g, 5.0, 1e-4);
    // Distances run from the source itself, where a division by the distance would show, out to
    // 400, far beyond the wavelength of 10.
    for (double r : {0.0, 1.0, 7.5, 40.0, 400.0}) {
        const double w = rippleWaveAtDistance(r, 15.0, 1.0, 10.0, 0.0, g);
        EXPECT_LE(std::fabs(w), 1.0);
    }
    // A wave of 0 with amplitude 4 gives height 2, so resting water lies midway and can move both
    // up and down.
    EXPECT_EQ(rippleHeight(0.0, 4.0), 2.0);
}

// Heights made in bands of rows (odd heights, negative coordinates, reduced views with N > 1)
// are bit for bit those made at once, for drops with and without the random waves.
TEST(RipplesHeightField, HeightsMadeInPartsEqualHeightsMadeAtOnce) {
    struct Case {
        std::int32_t generator;
        int waveAmplitude, N;
    };
    const Case cases[] = {{RipplesFilter::kRaindropRipples, 6, 1},
                          {RipplesFilter::kRaindropRipples, 0, 1},
                          {RipplesFilter::kRaindropRipples, 40, 3},
                          {RipplesFilter::kNoRipples, 25, 1}};
    // 138 columns by 102 rows, starting at negative coordinates. Bands of 13 rows leave a last
    // band of 11, and bands of 32 leave one of 6.
    const Rect whole(-7, -5, 131, 97);
    for (const Case& c : cases) {
        RipplesSettings s;
        s.generator = c.generator;
        s.raindrops = 4;
        s.H = 9.0;
        s.L = 9.0 * c.N;
        s.I = 0.6 * s.H;
        s.waveAmplitude = c.waveAmplitude;
        // Follows the wave amplitude: an amplitude of 0 makes this 0, and 40 makes it 2.16 times
        // waveWavelength.
        s.J = s.waveWavelength * s.I * s.waveAmplitude / 100.0;
        s.time = 3.0;
        s.N = c.N;
        s.g = ripplesSurfaceConstant(Rect(0, 0, 400, 300));
        s.seed = 5;
        // One object serves the whole fill and all the bands, so a fill that depended on an
        // earlier one would break the comparison.
        const RippleHeights made(s, Rect(0, 0, 124 * c.N, 92 * c.N));
        SingleChannelImage<double> atOnce(whole);
        made.fill(atOnce, DummyAbortTester(), nullptr);
        for (int rows : {1, 13, 32}) {
            SingleChannelImage<double> parts(whole);
            for (int top = whole.top; top < whole.bottom; top += rows) {
                // Each band keeps the coordinates of the whole image, which is how fill knows the
                // rows it is making and how the copy below finds their place.
                SingleChannelImage<double> band(
                    Rect(whole.left, top, whole.right, std::min(top + rows, whole.bottom)));
                made.fill(band, DummyAbortTester(), nullptr);
                for (int y = band.bounds().top; y < band.bounds().bottom; ++y)
                    std::memcpy(parts.rowPtr(y), band.rowPtr(y), sizeof(double) * std::size_t(whole.width()));
            }
            // Compares bits, not values, so even a zero of the other sign counts as a difference.
            // Reading the data as one block relies on the rows lying end to end, without padding.
            ASSERT_EQ(std::memcmp(parts.data(), atOnce.data(),
                                  sizeof(double) * std::size_t(whole.width()) * std::size_t(whole.height())),
                      0)
                << "generator " << c.generator << " waves " << c.waveAmplitude << " rows " << rows;
        }
    }
}

template <class T> class RipplesRender : public ::testing::Test {};
using SampleTypes = ::testing::Types<uchar, ushort>;
// Each render test below runs twice, once per sample type, with TypeParam naming the type.
TYPED_TEST_SUITE(RipplesRender, SampleTypes);

// A reflection map needs files; these renders leave it out.
ParameterMap plain() {
    ParameterMap p = test::effectDefaults<RipplesFilter>();
    p.insert(RipplesFilter::kReflectionMap, QString());
    return p;
}

TYPED_TEST(RipplesRender, CalmWaterLeavesThePicture) {
    using T = TypeParam;
    ParameterMap p = plain();
    p.insert(RipplesFilter::kGenerator, RipplesFilter::kNoRipples);
    // Turning the generator off is not enough, because the random waves are separate from it. Both
    // must be off for a flat surface, and then each pixel has to come back exactly.
    p.insert(RipplesFilter::kWaveAmplitude, 0);
    const BufferPtr input = test::rampPicture<T>(Rect(0, 0, 50, 40), 4);
    const BufferPtr out = test::renderEffect<T>(test::umbrella(), input, true, p);
    EXPECT_EQ(test::changedPixels(*out, *input, 0, 50, 4), 0);
}

TYPED_TEST(RipplesRender, RipplesStayInTheSelectionRectangleWhenNotDrawnOutside) {
    using T = TypeParam;
    ParameterMap p = plain();
    p.insert(RipplesFilter::kDrawOutside, false);
    p.insert(RipplesFilter::kRaindrops, -1); // reads as no drops: the water rests, random waves stay
    const Rect bounds(0, 0, 80, 60);
    const BufferPtr input = test::rampPicture<T>(bounds, 3);
    const Rect selection(10, 10, 50, 40);
    const BufferPtr out = test::renderEffect<T>(test::umbrella(), input, true, p, nullptr, selection);
    // Counts changed pixels within the selection. Single pixels there may stay as they were, but
    // one change at least is needed, or an effect that did nothing would pass.
    int inside = 0;
    for (int y = 0; y < bounds.bottom; ++y)
        for (int x = 0; x < bounds.right; ++x) {
            const bool same =
                std::memcmp(out->pixelAddress(x, y), input->pixelAddress(x, y), 3 * sizeof(T)) == 0;
            // Outside the selection all three channels must match to the bit, so the first
            // difference stops the test and names its pixel.
            if (!selection.contains(IntPoint{x, y}))
                ASSERT_TRUE(same) << x << ", " << y;
            else
                inside += !same;
        }
    EXPECT_GT(inside, 0);
}

// The sweep's pictures have no selection, which leaves edge ripples nothing to run from.
TYPED_TEST(RipplesRender, EdgeRipplesMatchForAnyTiling) {
    using T = TypeParam;
    ParameterMap p = plain();
    p.insert(RipplesFilter::kGenerator, RipplesFilter::kSelectionEdge);
    const Rect bounds(0, 0, 64, 48);
    const BufferPtr input = test::rampPicture<T>(bounds, 4);
    const BufferPtr mask = test::leftColumnsMask<T>(bounds, 30);
    // A tile size of 100000 holds the 64 by 48 picture in one piece, while 16 cuts it into several
    // tiles. A result that depended on tile borders would differ between the two.
    const BufferPtr whole = test::renderTiled<T>(100000, test::umbrella(), input, false, p, mask);
    const BufferPtr tiled = test::renderTiled<T>(16, test::umbrella(), input, true, p, mask);
    EXPECT_EQ(test::changedPixels(*whole, *tiled, 0, 64, 4), 0);
    // The water lies outside the selection only.
    EXPECT_EQ(test::changedPixels(*whole, *input, 0, 29, 4), 0);
    // The ranges stop before column 29 and start at column 31, leaving out the two columns next to
    // the mask's edge at 30.
    EXPECT_GT(test::changedPixels(*whole, *input, 31, 64, 4), 0);
}

// A layer whose transparency is its selection: a soft-edged disc of alpha, read as the mask too.
template <class T> BufferPtr transparencyRender(const ParameterMap& p, BufferPtr& input) {
    const Rect bounds(0, 0, 48, 40);
    input = test::rampPicture<T>(bounds, 4);
    auto mask = std::make_shared<VTImageBuffer>(bounds, static_cast<int>(sizeof(T)), 1);
    for (int y = 0; y < bounds.bottom; ++y)
        for (int x = 0; x < bounds.right; ++x) {
            // Alpha is full up to 15 pixels from the centre, half at 15.5 and zero from 16 on. The
            // disc ends 4 pixels short of the top of the picture, so ripples have clear space to
            // spread into.
            const double d = std::hypot(x - 24.0, y - 20.0);
            const T a = static_cast<T>(std::clamp(16.0 - d, 0.0, 1.0) * SampleTraits<T>::full);
            reinterpret_cast<T*>(input->pixelAddress(x, y))[3] = a;
            *reinterpret_cast<T*>(mask->pixelAddress(x, y)) = a;
        }
    auto output = std::make_shared<VTImageBuffer>(bounds, static_cast<int>(sizeof(T)), 4);
    // The output starts as a copy of the input, so a pixel the render does not write keeps its old
    // value.
    output->copyRectFrom(bounds, *input);
    const RenderRequest request(nullptr, nullptr, test::umbrella(), 1.0, true, p, true, false,
                                PixelFormat::rgb(true), bounds, bounds, bounds, 0, 0, input, output, mask,
                                mask);
    // A fatal assertion cannot be used in a function that returns a value, so a failed render is
    // recorded and the buffer is still returned.
    EXPECT_EQ(finalRender(request), kResultDone);
    return output;
}

TYPED_TEST(RipplesRender, TransparencyShapeNeverGetsMoreOpaque) {
    using T = TypeParam;
    struct Case {
        bool outside;
        std::int32_t generator;
        bool mayGrow;
    };
    // Alpha may grow only where water is allowed past the shape: with Draw Outside on, or with
    // edge ripples, which run outwards whatever that setting says.
    const Case cases[] = {{false, RipplesFilter::kRaindropRipples, false},
                          {false, RipplesFilter::kNoRipples, false},
                          {true, RipplesFilter::kRaindropRipples, true},
                          {false, RipplesFilter::kSelectionEdge, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.generator);
        ParameterMap p = plain();
        p.insert(RipplesFilter::kDrawOutside, c.outside);
        p.insert(RipplesFilter::kGenerator, c.generator);
        // Random waves are on in each case, so the one without a generator still has moving water
        // to test.
        p.insert(RipplesFilter::kWaveAmplitude, 30);
        BufferPtr input;
        const BufferPtr out = transparencyRender<T>(p, input);
        int grown = 0;
        for (int y = 0; y < 40; ++y)
            for (int x = 0; x < 48; ++x)
                grown += reinterpret_cast<const T*>(out->pixelAddress(x, y))[3] >
                         reinterpret_cast<const T*>(input->pixelAddress(x, y))[3];
        // Growth is permitted in the other cases but not demanded, so their count goes unchecked.
        if (!c.mayGrow) {
            EXPECT_EQ(grown, 0);
        }
    }
}

} // namespace
