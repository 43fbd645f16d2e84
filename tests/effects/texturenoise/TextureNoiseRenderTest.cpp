/*
 * Tests the texture noise effect from a single pixel up to a whole render. The first tests call
 * the parts directly: applyTextureNoise on one pixel, the angle and settings taken from
 * parameters, and the four noise fields. The TextureNoiseRender tests then go through the umbrella
 * filter, once with 8-bit and once with 16-bit samples. Some of them compare two renders of one
 * picture, so they pin relations such as equal, different or mirrored instead of stored pixel
 * values.
 */
#include "EffectRenderTestSupport.h"
#include "effects/frame/CompoundValueText.h"
#include "effects/texturenoise/TextureNoiseFields.h"
#include "effects/texturenoise/TextureNoiseFilter.h"
#include "effects/texturenoise/TextureNoisePixel.h"
#include "effects/texturenoise/TextureNoiseSettings.h"
#include "image/ColorMath.h"
#include "tests/support/BufferTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

using namespace lustrane;

namespace {

using BufferPtr = std::shared_ptr<VTImageBuffer>;
const Rect kTextureNoiseBounds(0, 0, 71, 53);

TEST(TextureNoisePixelTest, MovesHueSaturationBrightnessAndOpacity) {
    // (r, g, b) as fractions of full scale, the shifts, and the hsv expected back.
    struct Case {
        const char* name;
        Color3 rgb;
        TextureNoiseShift shift;
        double h, s, v;
    };
    const Color3 weak = hsvToRgb(Color3{0.5, 0.1, 0.8});
    const Color3 red = hsvToRgb(Color3{0.98, 0.6, 0.8});
    // A plain sum would take the weak saturation from 0.1 to 0.2; 0.15 is expected, so only half
    // the shift arrives at that level. In the wrapping case 0.98 + 0.05 = 1.03 becomes 0.03, and
    // in the clamping case 0.8 + 0.5 = 1.3 becomes 1.
    const Case cases[] = {
        {"weak saturation grows in proportion", weak, {0, 0.1, 0, 0}, 0.5, 0.15, 0.8},
        {"grey stays grey", Color3{0.5, 0.5, 0.5}, {0.3, 0.5, 0, 0}, 0.0, 0.0, 0.5},
        {"hue wraps past one", red, {0.05, 0, 0, 0}, 0.03, 0.6, 0.8},
        {"brightness clamps", red, {0, 0, 0.5, 0}, 0.98, 0.6, 1.0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const PixelFormat f = PixelFormat::rgb(false);
        // 16-bit samples run from 0 to 32768, not 65535, and the casts drop the fraction; the
        // tolerance of 2e-3 leaves room for that.
        const ushort in[3] = {ushort(c.rgb.x * 32768), ushort(c.rgb.y * 32768), ushort(c.rgb.z * 32768)};
        ushort out[3] = {};
        applyTextureNoise<ushort>(in, f, out, f, c.shift);
        const Color3 hsv = rgbToHsv(Color3{out[0] / 32768.0, out[1] / 32768.0, out[2] / 32768.0});
        EXPECT_NEAR(hsv.y, c.s, 2e-3);
        EXPECT_NEAR(hsv.z, c.v, 2e-3);
        // At zero saturation the hue has no meaning, so it is compared only for coloured results.
        if (c.s > 0) {
            EXPECT_NEAR(hsv.x, c.h, 2e-3);
        }
    }
}

TEST(TextureNoisePixelTest, OtherModesTakeOnlyBrightnessAndAlphaScales) {
    const PixelFormat grey = PixelFormat::make(PixelFormat::kModeGray, 1, true);
    const uchar in[2] = {100, 200};
    uchar out[2] = {};
    applyTextureNoise<uchar>(in, grey, out, grey, TextureNoiseShift{0.4, 0.4, 0.1, -0.5});
    // Brightness is added and opacity multiplied: 100 + 25.5 truncates to 125, while an opacity
    // shift of -0.5 halves the alpha of 200. The hue and saturation shifts of 0.4 do nothing to
    // grey.
    EXPECT_EQ(out[0], uchar((100 / 255.0 + 0.1) * 255));
    EXPECT_EQ(out[1], uchar(0.5 * 200 / 255.0 * 255));

    // Without alpha the opacity shift has nothing to move; CMYK colour is left alone.
    const PixelFormat cmyk = PixelFormat::make(PixelFormat::kModeCMYK, 4, false);
    const uchar ink[4] = {1, 2, 3, 4};
    // The marker 9 has to survive: for CMYK the function neither shifts the colour nor copies it
    // to the output, so a caller that wants the pixel kept must copy it itself.
    uchar kept[4] = {9, 9, 9, 9};
    applyTextureNoise<uchar>(ink, cmyk, kept, cmyk, TextureNoiseShift{0.4, 0.4, 0.4, 0.4});
    EXPECT_EQ(kept[0], 9);
}

TEST(TextureNoiseSettingsTest, SeamlessTexturesTurnByHalfTurnsOnly) {
    struct Case {
        int degrees;
        bool seamless;
        double radians;
    };
    // Seamless angles go to the nearest multiple of 180, with ties going up: 90 becomes 180 and
    // 270 becomes 360, but -90 becomes 0, and 89 is just short of the tie. The factor 0.017453292
    // is a shortened pi / 180, and EXPECT_DOUBLE_EQ is strict enough that the full constant would
    // fail.
    const Case cases[] = {{90, true, 180 * 0.017453292},
                          {89, true, 0.0},
                          {-90, true, 0.0},
                          {270, true, 360 * 0.017453292},
                          {90, false, 90 * 0.017453292}};
    for (const Case& c : cases)
        EXPECT_DOUBLE_EQ(textureNoiseAngle(c.degrees, c.seamless), c.radians) << c.degrees;
}

TEST(TextureNoiseSettingsTest, ReadsSizesSeedsAndUnknownTextures) {
    ParameterMap map = test::effectDefaults<TextureNoiseFilter>();
    map.insert(TextureNoiseFilter::kTexture, fourCC("abcd"));
    map.insert(TextureNoiseFilter::kSeed, 0x7fffffff);
    // 5 % of a tenth of the diagonal: 25 pixels of a 4000 × 3000 picture, 75 for cells.
    const Rect picture(0, 0, 4000, 3000);
    TextureNoiseSettings s = TextureNoiseSettings::read(map, picture, 1.0);
    EXPECT_EQ(s.texture, TextureNoiseFilter::kSmoothFractal);
    EXPECT_NEAR(s.featureWidth, 25.0, 1e-4);
    // The field index is added to the seed, here 0x7fffffff + 3. The sum leaves the signed range
    // and must wrap to 0x80000002, which calls for unsigned arithmetic, as signed overflow is
    // undefined in C++.
    EXPECT_EQ(s.fieldSeed(3), std::int32_t(0x80000002u));
    EXPECT_TRUE(s.overInput);
    map.insert(TextureNoiseFilter::kTexture, TextureNoiseFilter::kDots);
    map.insert(TextureNoiseFilter::kColorSource, QString());
    s = TextureNoiseSettings::read(map, picture, 1.0);
    EXPECT_NEAR(s.featureHeight, 75.0, 1e-3);
    EXPECT_FALSE(s.overInput);
}

// Both ways of sampling must agree bit for bit, hence ASSERT_EQ on doubles: a row that stepped
// along by adding increments could drift away from the point values.
TEST(TextureNoiseFieldsTest, RowsGiveThePointValues) {
    for (std::int32_t texture : {TextureNoiseFilter::kSmoothLumps, TextureNoiseFilter::kSmoothFractal,
                                 TextureNoiseFilter::kWrinkledFractal, TextureNoiseFilter::kDots,
                                 TextureNoiseFilter::kCrinkles, TextureNoiseFilter::kDiamonds})
        for (bool seamless : {false, true}) {
            SCOPED_TRACE(texture);
            ParameterMap map = test::effectDefaults<TextureNoiseFilter>();
            map.insert(TextureNoiseFilter::kTexture, texture);
            map.insert(TextureNoiseFilter::kSeamless, seamless);
            // Opacity noise is 0 by default, which could leave that field flat and give the last
            // check below nothing to tell apart.
            map.insert(TextureNoiseFilter::kOpacityNoise, 40);
            const TextureNoiseSettings s = TextureNoiseSettings::read(map, Rect(0, 0, 300, 200), 1.5);
            const TextureNoiseFields fields(s, 1.5, TileSize{300, 200});
            const int n = 90;
            std::vector<double> xs(n), ys(n), row(n), points(n);
            for (int i = 0; i < n; ++i) {
                // The row runs from -7 to 82, so it takes in negative coordinates and the step
                // across zero.
                xs[i] = -7 + i;
                ys[i] = 33;
            }
            for (int f = 0; f < 4; ++f) {
                fields.valuesInRow(f, -7, 33, n, row.data());
                fields.valuesAtPoints(f, xs.data(), ys.data(), n, points.data());
                for (int i = 0; i < n; ++i)
                    ASSERT_EQ(row[i], points[i]) << f << " " << i;
            }
            std::vector<double> nonzero(n);
            fields.valuesInRow(TextureNoiseFields::kOpacity, 0, 5, n, nonzero.data());
            // Two paths that both returned a constant would agree as well, so the field must also
            // vary along the row.
            EXPECT_NE(nonzero[3], nonzero[40]);
        }
}

template <class T> class TextureNoiseRender : public ::testing::Test {};
using SampleTypes = ::testing::Types<uchar, ushort>;
TYPED_TEST_SUITE(TextureNoiseRender, SampleTypes);

TYPED_TEST(TextureNoiseRender, CmykPicturesPassThroughUnchanged) {
    using T = TypeParam;
    // The default hue, saturation and brightness amounts are not zero, so an unchanged picture
    // shows that CMYK is left out of the noise. The output is a separate buffer, so passing
    // through means that the samples are copied.
    const BufferPtr input = test::rampPicture<T>(kTextureNoiseBounds, 4);
    auto output = std::make_shared<VTImageBuffer>(kTextureNoiseBounds, static_cast<int>(sizeof(T)), 4);
    const RenderRequest request(
        nullptr, nullptr, test::umbrella(), 1.0, true, test::effectDefaults<TextureNoiseFilter>(), false,
        false, PixelFormat::make(PixelFormat::kModeCMYK, 4, false), kTextureNoiseBounds, kTextureNoiseBounds,
        kTextureNoiseBounds, 0, 0, input, output, nullptr, nullptr);
    EXPECT_EQ(finalRender(request), kResultDone);
    EXPECT_TRUE(test::sameSamples(*output, *input));
}

TYPED_TEST(TextureNoiseRender, UnknownTextureRendersAsSmoothFractalAndSeamlessTurnsByHalfTurns) {
    using T = TypeParam;
    const auto filter = test::umbrella();
    const BufferPtr input = test::rampPicture<T>(kTextureNoiseBounds, 3);
    ParameterMap base = test::effectDefaults<TextureNoiseFilter>();
    base.insert(TextureNoiseFilter::kBrightnessNoise, 60);
    ParameterMap unknown = base;
    unknown.insert(TextureNoiseFilter::kTexture, fourCC("zzzz"));
    EXPECT_TRUE(test::sameSamples(*test::renderEffect<T>(filter, input, true, unknown),
                                  *test::renderEffect<T>(filter, input, true, base)));

    base.insert(TextureNoiseFilter::kSeamless, true);
    ParameterMap quarter = base, half = base, none = base;
    quarter.insert(TextureNoiseFilter::kRotation, 90);
    half.insert(TextureNoiseFilter::kRotation, 180);
    const BufferPtr q = test::renderEffect<T>(filter, input, true, quarter);
    EXPECT_TRUE(test::sameSamples(*q, *test::renderEffect<T>(filter, input, true, half)));
    // Without this check, a render that ignored the rotation would pass the comparison above.
    EXPECT_FALSE(test::sameSamples(*q, *test::renderEffect<T>(filter, input, true, none)));
}

TYPED_TEST(TextureNoiseRender, WithoutNoiseASolidSourceIsTheFillColour) {
    using T = TypeParam;
    ParameterMap map = test::effectDefaults<TextureNoiseFilter>();
    // Zero amounts make the four shifts 0 whatever the texture gives, so the fill colour can be
    // compared exactly, without a tolerance.
    for (std::int32_t key : {TextureNoiseFilter::kHueNoise, TextureNoiseFilter::kSaturationNoise,
                             TextureNoiseFilter::kBrightnessNoise, TextureNoiseFilter::kOpacityNoise})
        map.insert(key, 0);
    LayerFillValue fill;
    fill.fillMode = LayerFillValue::kMode0;
    fill.firstColor = VTColor::fromRgb(255, 0, 0);
    map.insert(TextureNoiseFilter::kColorSource, layerFillToString(fill));
    const BufferPtr out =
        test::renderEffect<T>(test::umbrella(), test::rampPicture<T>(kTextureNoiseBounds, 4), true, map);
    for (int y = 0; y < kTextureNoiseBounds.bottom; ++y)
        for (int x = 0; x < kTextureNoiseBounds.right; ++x) {
            const T* p = reinterpret_cast<const T*>(out->pixelAddress(x, y));
            ASSERT_EQ(p[0], SampleTraits<T>::full);
            ASSERT_EQ(p[1], 0);
            ASSERT_EQ(p[3], SampleTraits<T>::full);
        }
}

TYPED_TEST(TextureNoiseRender, InvertingTurnsTheBrightnessNoiseOver) {
    using T = TypeParam;
    const auto filter = test::umbrella();
    // Mid grey, so that neither sign clamps.
    auto input = std::make_shared<VTImageBuffer>(kTextureNoiseBounds, static_cast<int>(sizeof(T)), 3);
    for (int y = 0; y < kTextureNoiseBounds.bottom; ++y)
        for (int x = 0; x < kTextureNoiseBounds.right; ++x)
            for (int c = 0; c < 3; ++c)
                reinterpret_cast<T*>(input->pixelAddress(x, y))[c] = SampleTraits<T>::full / 2;
    ParameterMap map = test::effectDefaults<TextureNoiseFilter>();
    // With colour noise off, the three channels of a grey input move together, so reading the
    // first one is enough.
    map.insert(TextureNoiseFilter::kHueNoise, 0);
    map.insert(TextureNoiseFilter::kSaturationNoise, 0);
    map.insert(TextureNoiseFilter::kBrightnessNoise, 20);
    ParameterMap inverted = map;
    inverted.insert(TextureNoiseFilter::kInvert, true);
    const BufferPtr a = test::renderEffect<T>(filter, input, true, map);
    const BufferPtr b = test::renderEffect<T>(filter, input, true, inverted);
    int moved = 0;
    for (int y = 0; y < kTextureNoiseBounds.bottom; ++y)
        for (int x = 0; x < kTextureNoiseBounds.right; ++x) {
            const int mid = SampleTraits<T>::full / 2;
            const int da = reinterpret_cast<const T*>(a->pixelAddress(x, y))[0] - mid;
            const int db = reinterpret_cast<const T*>(b->pixelAddress(x, y))[0] - mid;
            // Opposite shifts cancel: a pixel 10 above mid in one render should lie 10 below it in
            // the other. The 2 allows for each result losing up to one step in the conversion to
            // samples.
            ASSERT_LE(std::abs(da + db), 2) << x << " " << y;
            moved += da != 0;
        }
    // Renders without noise would pass the loop too, so more than half of the 71 × 53 = 3763
    // pixels must have moved.
    EXPECT_GT(moved, kTextureNoiseBounds.width() * kTextureNoiseBounds.height() / 2);
}

} // namespace
