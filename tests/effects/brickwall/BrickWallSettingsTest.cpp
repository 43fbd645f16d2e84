/*
 * Checks the brick wall from its stored parameters to its shaded pixels, one stage at a time.
 * BrickWallSettings::read turns a parameter map into limited numbers, BrickWallProfile derives the
 * joint's shape from them, BrickWallRows makes heights and colours row by row, and
 * BrickWallShading turns three rows of heights and one of colours into output. The shading is
 * compared with a formula written out in the test, and the joined stages with a real render. The
 * rows have to be made from top to bottom, as shading a row needs the heights above and below it.
 */
#include "effects/brickwall/BrickWallSettings.h"
#include "EffectRenderTestSupport.h"
#include "effects/brickwall/BrickWallFilter.h"
#include "effects/brickwall/BrickWallRows.h"
#include "effects/brickwall/BrickWallShading.h"
#include "effects/frame/EffectMath.h"
#include "filter/values/FourCC.h"
#include "filter/values/ScaledValue.h"
#include "filter/values/VTColorText.h"
#include "image/VTImageBuffer.h"
#include "render/final/FinalRender.h"
#include "render/final/RenderRequest.h"
#include "renderkit/shading/LightingValue.h"
#include "renderkit/shading/ShadingHelpers.h"
#include "tests/support/BufferTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <memory>
#include <random>
#include <vector>

using namespace lustrane;

namespace {

using BufferPtr = std::shared_ptr<VTImageBuffer>;

// Diagonal 500: an adaptive size of p percent with factor f is p × f × 5 full-size pixels.
const Rect kBrickWallBasis(0, 0, 300, 400);

// Writes a size as the stored text, the number followed by its unit code. QString::arg writes
// infinity and NaN as "inf" and "nan", which lets the tests store values that are not finite.
QString brickWallAdaptive(double value) {
    return QStringLiteral("%1 %2").arg(value).arg(ScaledValue::kAdaptive);
}
// The number counts full-size pixels, so an offset of -40 read at scale 2 comes out as -20 render
// pixels.
QString brickWallFixedPixels(double value) {
    return QStringLiteral("%1 %2").arg(value).arg(ScaledValue::kFixed);
}

// Changes one key and leaves the rest at their defaults, so a wrong result points to that key
// alone. The basis is the 300 by 400 area, whose diagonal makes the adaptive sizes easy to work
// out.
BrickWallSettings readWith(std::int32_t key, const QVariant& value, double scale = 1.0) {
    ParameterMap p = test::effectDefaults<BrickWallFilter>();
    p.insert(key, value);
    return BrickWallSettings::read(p, kBrickWallBasis, scale);
}

TEST(BrickWallSettings, ReadBringsEveryValueIntoItsRange) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    struct Case {
        const char* what;
        std::int32_t key;
        QVariant value;
        double scale;
        // Picks the field under test as a double, so that one table can hold int, bool and
        // floating-point fields. A double holds each 32-bit pattern code exactly.
        std::function<double(const BrickWallSettings&)> field;
        double expected;
    };
    const auto detail = [](const BrickWallSettings& s) { return s.detail; };
    const auto aspect = [](const BrickWallSettings& s) { return s.aspect; };
    const auto height = [](const BrickWallSettings& s) { return s.brickHeight; };
    const auto offsetX = [](const BrickWallSettings& s) { return s.offsetX; };
    const auto offsetY = [](const BrickWallSettings& s) { return s.offsetY; };
    // Adaptive 50 for the height is 50 × 0.1 × 5 = 25, and scale 2 leaves it alone. Adaptive 10
    // for an offset is 10 × 0.2 × 5 = 10, then halved by scale 2 to 5. Fixed offsets are limited
    // to 50000 before the division by the scale, which is why minus infinity at scale 2 gives
    // -25000. NaN ends at the lower limit, both for the aspect and for an offset. A height text
    // that cannot be read gives the default 25, whereas an aspect text that is no number gives the
    // lower limit 0.1.
    const Case cases[] = {
        {"detail above range", BrickWallFilter::kSurfaceDetail, 150, 1, detail, 100},
        {"detail below range", BrickWallFilter::kSurfaceDetail, -4, 1, detail, 0},
        {"variation", BrickWallFilter::kColorVariation, 101, 1,
         [](const BrickWallSettings& s) { return s.variation; }, 100},
        {"roughness", BrickWallFilter::kEdgeRoughness, -1, 1,
         [](const BrickWallSettings& s) { return s.roughness; }, 0},
        {"depth", BrickWallFilter::kMortarDepth, 250, 1, [](const BrickWallSettings& s) { return s.depth; },
         100},
        {"thickness 0 stays", BrickWallFilter::kMortarThickness, 0, 1,
         [](const BrickWallSettings& s) { return s.thickness; }, 0},
        {"highlight", BrickWallFilter::kHighlight, 300, 1,
         [](const BrickWallSettings& s) { return s.highlight; }, 100},
        {"aspect in range", BrickWallFilter::kAspectRatio, 2.75, 1, aspect, 2.75},
        {"aspect 0", BrickWallFilter::kAspectRatio, 0.0, 1, aspect, 0.1},
        {"aspect huge", BrickWallFilter::kAspectRatio, 1e9, 1, aspect, 100},
        {"aspect NaN", BrickWallFilter::kAspectRatio, nan, 1, aspect, 0.1},
        {"aspect not a number", BrickWallFilter::kAspectRatio, QStringLiteral("wide"), 1, aspect, 0.1},
        {"seed as stored", BrickWallFilter::kSeed, -7, 1, [](const BrickWallSettings& s) { return s.seed; },
         -7},
        // The brick field lays codes it does not know in a bond of its own.
        {"unknown pattern passed through", BrickWallFilter::kPattern, fourCC("BPxx"), 1,
         [](const BrickWallSettings& s) { return s.pattern; }, fourCC("BPxx")},
        {"flat", BrickWallFilter::kFlatMortar, true, 1, [](const BrickWallSettings& s) { return s.flat; }, 1},
        {"seamless", BrickWallFilter::kSeamless, true, 1,
         [](const BrickWallSettings& s) { return s.seamless; }, 1},
        // The brick height stays at full size whatever the scale: the brick field divides by it.
        {"height adaptive", BrickWallFilter::kBrickHeight, brickWallAdaptive(50), 2, height, 25},
        {"height fixed", BrickWallFilter::kBrickHeight, brickWallFixedPixels(30), 2, height, 30},
        {"height 0", BrickWallFilter::kBrickHeight, brickWallAdaptive(0), 1, height, 2},
        {"height negative", BrickWallFilter::kBrickHeight, brickWallFixedPixels(-10), 1, height, 2},
        {"height above range", BrickWallFilter::kBrickHeight, brickWallAdaptive(3000), 1, height, 500},
        {"height unreadable", BrickWallFilter::kBrickHeight, QStringLiteral("tall"), 1, height, 25},
        // Offsets are render pixels and may be negative.
        {"offset x adaptive", BrickWallFilter::kOffsetX, brickWallAdaptive(10), 2, offsetX, 5},
        {"offset y negative", BrickWallFilter::kOffsetY, brickWallAdaptive(-10), 2, offsetY, -5},
        {"offset y fixed", BrickWallFilter::kOffsetY, brickWallFixedPixels(-40), 2, offsetY, -20},
        {"offset above range", BrickWallFilter::kOffsetX, brickWallAdaptive(5000), 1, offsetX, 1000},
        // Stored values no control writes come back as the nearest end of the range.
        {"offset -inf", BrickWallFilter::kOffsetX, brickWallAdaptive(-inf), 1, offsetX, -1000},
        {"offset inf fixed", BrickWallFilter::kOffsetX, brickWallFixedPixels(inf), 1, offsetX, 50000},
        {"offset -inf fixed", BrickWallFilter::kOffsetY, brickWallFixedPixels(-inf), 2, offsetY, -25000},
        {"offset huge fixed", BrickWallFilter::kOffsetY, brickWallFixedPixels(1e30), 1, offsetY, 50000},
        {"offset NaN", BrickWallFilter::kOffsetX, brickWallFixedPixels(nan), 1, offsetX, -50000},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_NEAR(c.field(readWith(c.key, c.value, c.scale)), c.expected, 1e-4);
    }
}

TEST(BrickWallSettings, DefaultsAndColours) {
    const BrickWallSettings s =
        BrickWallSettings::read(test::effectDefaults<BrickWallFilter>(), kBrickWallBasis, 1.0);
    EXPECT_EQ(s.detail, 25);
    EXPECT_EQ(s.variation, 60);
    EXPECT_EQ(s.thickness, 20);
    EXPECT_EQ(s.seed, 1);
    EXPECT_EQ(s.pattern, BrickWallFilter::kRunning);
    EXPECT_FALSE(s.flat);
    EXPECT_EQ(s.brickColor, VTColor::fromRgb(200, 100, 25));
    EXPECT_EQ(s.mortarColor, VTColor::fromRgb(200, 200, 200));
    // The default height is adaptive 50, which is 50 × 0.1 × 5 = 25 pixels on this basis.
    EXPECT_FLOAT_EQ(s.brickHeight, 25.0f);
    EXPECT_EQ(s.offsetX, 0.0);

    // A colour text that names no colour leaves the default colour; a missing key reads as 0.
    ParameterMap p = test::effectDefaults<BrickWallFilter>();
    p.insert(BrickWallFilter::kBrickColor, QString());
    p.remove(BrickWallFilter::kSeed);
    const BrickWallSettings t = BrickWallSettings::read(p, kBrickWallBasis, 1.0);
    // The colour left is that of a default-constructed VTColor, not the filter's registered brick
    // colour.
    EXPECT_EQ(t.brickColor, VTColor());
    EXPECT_EQ(t.seed, 0);
}

TEST(BrickWallSettings, ProfileOfTheJoints) {
    struct Case {
        bool flat;
        int thickness;
        int depth;
        double expectedDepth; // for a course of 40 pixels
    };
    // Flat joints take depth / 800 of the course: 40 / 800 × 40 = 2. Curved ones take depth / 400,
    // with the depth first limited to thickness + 10 + 100 × t × t × (3 - 2t). At thickness 20 t
    // is 0, so 100 is cut to 30 and gives 30 / 400 × 40 = 3. At 60 t is 1, so the limit is 170 and
    // the full 100 gives 10. At 40 t is 1/3, so the limit is about 75.9 and the result about 7.59.
    const Case cases[] = {
        {true, 20, 40, 2.0},    // flat: half the depth
        {true, 90, 100, 5.0},   // flat joints have no width limit
        {false, 20, 100, 3.0},  // curved, thin: no deeper than thickness + 10
        {false, 30, 5, 0.5},    // curved, shallow: the depth itself
        {false, 60, 100, 10.0}, // curved, wide: the limit thickness + 110 lies beyond
        {false, 40, 100, (40 + 10 + 100 * (1.0 / 3 * 1.0 / 3 * (3 - 2.0 / 3))) / 400 * 40},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.flat << " " << c.thickness << " " << c.depth);
        BrickWallSettings s;
        s.flat = c.flat;
        s.thickness = c.thickness;
        s.depth = c.depth;
        s.roughness = 50;
        const BrickWallProfile p(s, 40.0);
        EXPECT_NEAR(p.depth, c.expectedDepth, 1e-12);
        // The 5 on top of the depth keeps maxHeight above zero even for joints without depth, and
        // the ambient term of the shading divides by it.
        EXPECT_DOUBLE_EQ(p.maxHeight, 5.0 + p.depth);
        EXPECT_DOUBLE_EQ(p.B, c.thickness / 800.0);
        EXPECT_EQ(p.curvature, c.flat ? 0.0 : 0.75);
        EXPECT_DOUBLE_EQ(p.R, 0.12);
    }
    // A brick field of no height still gives a course to divide by.
    EXPECT_GT(BrickWallProfile(BrickWallSettings(), 0.0).H, 0.0);
}

// A context over bounds at full size, the whole image being the area to fill.
template <class T> RenderContext<T> wholeImage(const ParameterMap& parameters, const Rect& bounds) {
    RenderContext<T> cx;
    cx.imageBounds = cx.maskRect = cx.wholeImageBounds = cx.scaledImageBounds = cx.scaledMaskRect = bounds;
    // The context keeps only the address, so the map must outlive it; a temporary passed here
    // would leave the pointer dangling.
    cx.parameters = &parameters;
    return cx;
}

// Runs each test below once with 8-bit and once with 16-bit samples.
template <class T> class BrickWallRowsTyped : public ::testing::Test {};
using SampleTypes = ::testing::Types<uchar, ushort>;
TYPED_TEST_SUITE(BrickWallRowsTyped, SampleTypes);

// Without colour variation or detail every colour lies between mortar and brick, both occur,
// and the heights lie between the joint's floor and the face.
TYPED_TEST(BrickWallRowsTyped, PlainWallHasOnlyBrickMortarAndTheirBlend) {
    using T = TypeParam;
    const Rect bounds(0, 0, 120, 90);
    ParameterMap parameters = test::effectDefaults<BrickWallFilter>();
    parameters.insert(BrickWallFilter::kBrickHeight, brickWallFixedPixels(20));
    parameters.insert(BrickWallFilter::kColorVariation, 0);
    parameters.insert(BrickWallFilter::kSurfaceDetail, 0);
    parameters.insert(BrickWallFilter::kFlatMortar, true);
    const RenderContext<T> cx = wholeImage<T>(parameters, bounds);
    const BrickWallSettings s = BrickWallSettings::read(parameters, bounds, 1.0);
    const PixelFormat format = PixelFormat::rgb(false);
    BrickWallRows<T> rows(s, cx, format, bounds);

    Pixel<T> brick(format), mortar(format);
    // The two fill methods belong to different sample types. With if constexpr the branch for the
    // other type is not instantiated, so it need not compile for this one.
    if constexpr (sizeof(T) == 1) {
        s.brickColor.fillPixel8(brick);
        s.mortarColor.fillPixel8(mortar);
    } else {
        s.brickColor.fillPixel16(brick);
        s.mortarColor.fillPixel16(mortar);
    }
    const double m = rows.profile().depth;
    int bricks = 0, mortars = 0, floors = 0, faces = 0;
    for (int y = rows.grown().top; y < rows.grown().bottom; ++y) {
        // Makes row y; its heights and colours may be read only after this call. The heights cover
        // the grown area, which is larger than the picture.
        rows.heightsAndColours(y);
        const float* h = rows.heights(y);
        for (int i = 0; i < rows.grown().width(); ++i) {
            ASSERT_GE(h[i], 0.0f);
            // The heights are floats, so the limit is rounded to float as well. Against the
            // double, a face rounded up by a hair would fail here and the equality test below
            // could miss every face.
            ASSERT_LE(h[i], static_cast<float>(m));
            floors += h[i] == 0.0f;
            faces += h[i] == static_cast<float>(m);
        }
        // The margin rows are there for the heights that the slopes need; colours are looked at
        // only inside the picture.
        if (y < bounds.top || y >= bounds.bottom)
            continue;
        const T* c = rows.colours(y);
        for (int x = 0; x < bounds.width(); ++x, c += 3) {
            // Red is 200 in both colours, so a pixel counts as brick or mortar only if all three
            // samples match. A blended pixel counts as neither, and the limits below still hold
            // for it.
            bool isBrick = true, isMortar = true;
            for (int k = 0; k < 3; ++k) {
                ASSERT_GE(c[k], std::min(brick[k], mortar[k]));
                ASSERT_LE(c[k], std::max(brick[k], mortar[k]));
                isBrick = isBrick && c[k] == brick[k];
                isMortar = isMortar && c[k] == mortar[k];
            }
            bricks += isBrick;
            mortars += isMortar;
        }
    }
    // The picture has 120 × 90 = 10800 pixels, so more than 5400 must be pure brick. Faces and
    // floors are counted over the grown area, margin included.
    const int pixels = bounds.width() * bounds.height();
    EXPECT_GT(bricks, pixels / 2);
    EXPECT_GT(mortars, 0);
    EXPECT_GT(floors, 0);
    EXPECT_GT(faces, pixels / 2);
}

// The shading of a row against the formula: slope, ambient and the shadow and highlight helper for
// every pixel, the samples clamped and truncated. Runs of one colour, flat or on an even ramp
// (one slope at many heights: what the 8-bit path remembers must tell them apart), alternate
// with random relief.
TYPED_TEST(BrickWallRowsTyped, ShadingFollowsTheSlopeFormula) {
    using T = TypeParam;
    const double full = SampleTraits<T>::full;
    std::mt19937 random(7);
    std::uniform_real_distribution<float> relief(0.0f, 6.0f);
    std::uniform_int_distribution<int> sample(0, static_cast<int>(full));
    const int count = 400;
    const double maxHeight = 6.5;
    for (int channels : {3, 4})
        for (int highlight : {0, 60}) {
            SCOPED_TRACE(testing::Message() << channels << " channels, highlight " << highlight);
            const PixelFormat format = PixelFormat::rgb(channels == 4);
            std::vector<float> rowsOfHeights[3];
            for (auto& r : rowsOfHeights) {
                // One height more on each side, so that the first and the last pixel also have
                // both neighbours for their slope.
                r.resize(count + 2);
                // Bands of 40 heights repeat in fours: flat at 2, random, a ramp rising 0.25 a
                // step, random. Index 85 lies in the third band at step 5 and gets 1.25. The ramp
                // climbs to 9.75, beyond maxHeight, so the ambient factor is also tried below 1.
                for (int i = 0; i < count + 2; ++i)
                    r[i] = (i / 40) % 2 ? relief(random) : (i / 40) % 4 ? 0.25f * (i % 40) : 2.0f;
            }
            std::vector<T> src(static_cast<std::size_t>(count) * channels);
            // The colours follow the same bands: fixed samples of 60, 80, 100 and, with alpha, 120
            // in the even ones, random samples in the odd ones.
            for (int i = 0; i < count; ++i)
                for (int k = 0; k < channels; ++k)
                    src[i * channels + k] = static_cast<T>((i / 40) % 2 ? sample(random) : 60 + 20 * k);
            BrickWallSettings s;
            s.highlight = highlight;
            BrickWallShading<T> shading(s, format, maxHeight);
            std::vector<T> dst(src.size());
            shading.shadeRow(rowsOfHeights[0].data(), rowsOfHeights[1].data(), rowsOfHeights[2].data(),
                             src.data(), count, dst.data());

            // The light of the reference is set up by hand, so a changed constant in the shading
            // shows up as a difference. Only the brightness follows the setting.
            LightingValue lighting;
            lighting.setBrightness(highlight);
            lighting.setHighlightSize(50);
            lighting.direction = 90;
            lighting.inclination = 70;
            Pixel<double> white(PixelFormat::rgb());
            white.setColorSamples(255.0);
            lighting.setColor(white);
            const LightSource<double> light(lighting, format);
            // The highlight and shadow colours get an alpha channel even when the picture has
            // none. It starts at zero, and only the colour samples of the highlight are filled in.
            const PixelFormat layer = PixelFormat::make(format.mode, format.colourChannels, true);
            Pixel<double> shine(layer), shadow(layer);
            shine.fill(0.0);
            for (int k = 0; k < format.colourChannels; ++k)
                shine.colorSamples()[k] = light.color.colorSamples()[k];
            shadow.fill(0.0);
            // Skips the extra height on the left, so that index i is pixel i and here[-1] is still
            // valid for the first pixel.
            const float* above = rowsOfHeights[0].data() + 1;
            const float* here = rowsOfHeights[1].data() + 1;
            const float* below = rowsOfHeights[2].data() + 1;
            for (int i = 0; i < count; ++i) {
                // Half the difference of the two neighbours, times 0.4. On the ramp the neighbours
                // differ by 0.5, which gives 0.5 × 0.5 × 0.4 = 0.1 at each height.
                const double sx = (here[i + 1] - here[i - 1]) * 0.5 * 0.4;
                const double sy = (below[i] - above[i]) * 0.5 * 0.4;
                const double q = sx * sx + sy * sy;
                Pixel<double> p(format);
                for (int k = 0; k < channels; ++k)
                    p[k] = src[i * channels + k] / full;
                // Low places are lit a little more than high ones. At height 2 the factor is 1 +
                // 0.1875 × (1 - 3 / 6.5), about 1.101; it is exactly 1 at 5.5 and falls below 1
                // above that.
                const double ambient = 1 + 0.1875 * (1 - (here[i] + 1) / maxHeight);
                applyShadowAndHighlight(p, shine, shadow, ambient, sx, sy, &q, light, 1.0);
                // The match has to be exact, including the truncation: 254.7 must come out as 254,
                // not 255.
                for (int k = 0; k < channels; ++k)
                    ASSERT_EQ(dst[i * channels + k], static_cast<T>(int(clampValue(p[k], 0.0, 1.0) * full)))
                        << "pixel " << i << " sample " << k;
            }
        }
}

// The rows and the shading, driven over the whole image as the task drives them, give the
// pixels of a render.
TYPED_TEST(BrickWallRowsTyped, RowsAndShadingMakeTheRender) {
    using T = TypeParam;
    test::RestoreEffect<BrickWallFilter> restore;
    const Rect bounds(0, 0, 97, 61);
    for (int channels : {3, 4}) {
        SCOPED_TRACE(channels);
        ParameterMap parameters = test::effectDefaults<BrickWallFilter>();
        parameters.insert(BrickWallFilter::kBrickHeight, brickWallFixedPixels(14));
        parameters.insert(BrickWallFilter::kSurfaceDetail, 70);
        parameters.insert(BrickWallFilter::kHighlight, 30);
        parameters.insert(BrickWallFilter::kOffsetX, brickWallFixedPixels(3));
        const BufferPtr input = test::rampPicture<T>(bounds, channels);
        const BufferPtr rendered =
            test::renderEffect<T>(test::umbrellaWith<BrickWallFilter>([]() -> std::shared_ptr<Filter> {
                                      return std::make_shared<BrickWallFilter>();
                                  }),
                                  input, true, parameters);

        const PixelFormat format = PixelFormat::rgb(channels == 4);
        const RenderContext<T> cx = wholeImage<T>(parameters, bounds);
        const BrickWallSettings s = BrickWallSettings::read(parameters, bounds, 1.0);
        BrickWallRows<T> rows(s, cx, format, bounds);
        // Made after the rows, because its height limit comes from their profile.
        BrickWallShading<T> shading(s, format, rows.profile().maxHeight);
        Image<T> out(format, bounds);
        // Shading runs one row behind: once row y has its heights, row y - 1 has both neighbours.
        // The heights of y - 2 must therefore still be held when row y is made. The margin row
        // above the picture makes y - 2 valid for the first shaded row, and the one below it lets
        // the last picture row be shaded.
        for (int y = rows.grown().top; y < rows.grown().bottom; ++y) {
            rows.heightsAndColours(y);
            if (y > bounds.top)
                shading.shadeRow(rows.heights(y - 2), rows.heights(y - 1), rows.heights(y),
                                 rows.colours(y - 1), bounds.width(), out.pixelPtr(bounds.left, y - 1));
        }
        EXPECT_TRUE(test::sameSamples(*rendered, out.buffer));
    }
}

// Where the layer's transparency is the shape, the wall takes the input's alpha and keeps its
// colours: inside the area the wall is opaque, so its alpha times the input's is the input's.
TYPED_TEST(BrickWallRowsTyped, TransparencyShapeTakesTheInputAlpha) {
    using T = TypeParam;
    test::RestoreEffect<BrickWallFilter> restore;
    const Rect bounds(0, 0, 83, 59);
    const BufferPtr input = test::rampPicture<T>(bounds, 4);
    const ParameterMap parameters = test::effectDefaults<BrickWallFilter>();
    const auto filter = test::umbrellaWith<BrickWallFilter>(
        []() -> std::shared_ptr<Filter> { return std::make_shared<BrickWallFilter>(); });
    const BufferPtr plain = test::renderEffect<T>(filter, input, true, parameters);
    auto shaped = std::make_shared<VTImageBuffer>(bounds, static_cast<int>(sizeof(T)), 4);
    shaped->copyRectFrom(bounds, *input);
    // The true after the parameters makes the layer's transparency the shape. Both masks are null,
    // so the input's alpha alone decides the result's alpha.
    const RenderRequest request(nullptr, nullptr, filter, 1.0, true, parameters, true, false,
                                PixelFormat::rgb(true), bounds, bounds, bounds, 0, 0, input, shaped, nullptr,
                                nullptr);
    ASSERT_EQ(finalRender(request), kResultDone);
    for (int y = bounds.top; y < bounds.bottom; ++y)
        for (int x = bounds.left; x < bounds.right; ++x) {
            const T* a = reinterpret_cast<const T*>(plain->pixelAddress(x, y));
            const T* b = reinterpret_cast<const T*>(shaped->pixelAddress(x, y));
            const T* in = reinterpret_cast<const T*>(input->pixelAddress(x, y));
            ASSERT_EQ(a[3], SampleTraits<T>::full);
            ASSERT_EQ(b[3], in[3]) << x << ", " << y;
            // The colours must equal those of the opaque render whatever the alpha, so they are
            // stored without being multiplied by it.
            for (int k = 0; k < 3; ++k)
                ASSERT_EQ(b[k], a[k]) << x << ", " << y;
        }
}

} // namespace
