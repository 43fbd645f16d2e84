/*
 * Checks the clouds effect at three levels: default parameters, the numbers CloudsSettings derives
 * from them, and rendered pixels. Most render tests start from smallClouds, change a few keys and
 * render a small picture. Two of them compare samples exactly with expectedSample, which repeats
 * the blend in plain arithmetic, so a change to the renderer's formulas or rounding has to be made
 * there too. The others test properties: equal pixels for different tile sizes, output kept to the
 * selection, rounding, alpha and untouched rows.
 */
#include "EffectRenderTestSupport.h"
#include "effects/clouds/CloudsFilter.h"
#include "effects/clouds/CloudsSettings.h"
#include "filter/values/VTColorText.h"
#include "image/math/StableMath.h"
#include "renderkit/fields/TurbulenceField.h"
#include "tests/support/BufferTestSupport.h"

#include "render/RenderTuning.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>

using namespace lustrane;

namespace {

using BufferPtr = std::shared_ptr<VTImageBuffer>;
using RestoreClouds = test::RestoreEffect<CloudsFilter>;

const Rect kCloudsBounds(0, 0, 97, 71);

QString rgbText(int r, int g, int b) {
    return colorToString(VTColor::fromRgb(r, g, b));
}

// T must be the sample type the buffer was made with. Nothing here checks it, and a wrong T would
// read the wrong bytes as a sample.
template <class T> T cloudsSampleAt(const VTImageBuffer& b, int x, int y, int c) {
    return reinterpret_cast<const T*>(b.pixelAddress(x, y))[c];
}

// Small features so that the little picture shows clouds and gaps.
ParameterMap smallClouds() {
    ParameterMap p = test::effectDefaults<CloudsFilter>();
    p.insert(CloudsFilter::kPuffSize, 20);
    p.insert(CloudsFilter::kCoverage, 60);
    return p;
}

// The colour of pixel (x, y) straight from the formulas, for 3-channel output without alpha,
// perspective off, over a picture whose sky is drawn.
template <class T>
double expectedSample(const ParameterMap& p, const FBMField<double>& field, double x, double y, int c) {
    const double S = SampleTraits<T>::full;
    const double cov = p[CloudsFilter::kCoverage].toInt() / 100.0;
    // Sharpness sets the slope E of opacity against cloud value: 50 gives 100 / 71 = 1.408 and 100
    // gives 100 / 41 = 2.439. Up to 100 the divisor stays at 41 or more.
    const double E = 100.0 / (101.0 - p[CloudsFilter::kEdgeSharpness].toInt() * 0.6);
    // Coverage shifts that line. At sharpness 50, coverage 30 gives 0.5 - 0.65 * 1.408 = -0.415,
    // so opacity is 0 up to a cloud value of about 0.295; coverage 60 gives +0.007, a trace of
    // cloud even at value 0.
    const double Fo = 0.5 - (0.95 - cov) * E;
    const std::int32_t mode = p[CloudsFilter::kCloudMode].toInt();
    const double ps = p[CloudsFilter::kPuffSize].toInt();
    double v;
    if (mode == CloudsFilter::kFluffy) {
        v = field.valueAtPoint(x, y) * 0.5 + 0.5;
    } else if (mode == CloudsFilter::kPuffy) {
        v = field.valueAtPoint(x, y);
    } else {
        // Wispy bends the field by itself: two lookups, half a puff and one puff away, give the
        // shift for the third. At puff size 20 a wx of 0.5 moves the final lookup 0.3 * 20 * 0.5 =
        // 3 pixels to the right.
        const double wx = field.valueAtPoint(x + 0.5 * ps, y + 0.5 * ps);
        const double wy = field.valueAtPoint(x + ps, y + ps);
        v = field.valueAtPoint(x + 0.3 * ps * wx, y + 0.3 * ps * wy) * 0.5 + 0.5;
    }
    // Clamped first because v serves twice, for the opacity and as the weight between the cloud
    // colours; a weight outside 0..1 would push the mix beyond both.
    v = std::min(std::max(v, 0.0), 1.0);
    const double o = std::min(std::max(v * E + Fo, 0.0), 1.0);
    auto channel = [&](std::int32_t key) {
        Pixel<T> px(PixelFormat::rgb());
        VTColor colour;
        colorFromString(colour, p[key].toString());
        colour.fillPixel(px);
        return double(px.samples[c]);
    };
    // A high v shows the base colour, a low one the edge colour. Red with the default colours and
    // v = 0.5 is 232.5; at coverage 30 and sharpness 50 the opacity is 0.289, so over a zenith red
    // of 0 the result is 67.1, stored as 67.
    const double col = channel(CloudsFilter::kBaseColor) * v + (1.0 - v) * channel(CloudsFilter::kEdgeColor);
    return std::min(
        std::max(std::floor(col * o + channel(CloudsFilter::kZenithColor) * (1.0 - o) + 0.5), 0.0), S);
}

} // namespace

TEST(CloudsFilter, DefaultsAndAnswers) {
    const ParameterMap p = test::ownDefaults<CloudsFilter>();
    EXPECT_EQ(test::ownKeyCount(CloudsFilter::kCode), 17);
    EXPECT_EQ(p[CloudsFilter::kCloudMode].toInt(), CloudsFilter::kWispy);
    EXPECT_EQ(p[CloudsFilter::kPuffSize].toInt(), 100);
    EXPECT_TRUE(p[CloudsFilter::kPerspective].toBool());
    EXPECT_FALSE(p[CloudsFilter::kSeamless].toBool());
    const struct {
        std::int32_t key;
        int r, g, b;
    } colours[] = {{CloudsFilter::kBaseColor, 210, 210, 210},
                   {CloudsFilter::kEdgeColor, 255, 255, 255},
                   {CloudsFilter::kZenithColor, 0, 108, 250},
                   {CloudsFilter::kHorizonColor, 130, 170, 200}};
    for (const auto& c : colours)
        EXPECT_EQ(p[c.key].toString(), rgbText(c.r, c.g, c.b));
    CloudsFilter filter;
    EXPECT_EQ(filter.shortName(), QStringLiteral("Clouds"));
    EXPECT_EQ(filter.outputLayerMode(0, p), 4);
    const Rect r(3, 4, 50, 60);
    EXPECT_EQ(filter.outputRectForInput(r, Rect(0, 0, 500, 500), 1.0, p), r);
    // A null entry passes, so the test doesn't need the effect to be registered; if it is, it must
    // be marked as rendering.
    EXPECT_TRUE(registeredEffect(CloudsFilter::kCode) == nullptr ||
                registeredEffect(CloudsFilter::kCode)->renders);
}

TEST(CloudsSettings, DefaultNumbersAndAnEmptySelection) {
    const ParameterMap p = test::ownDefaults<CloudsFilter>();
    const CloudsSettings s = CloudsSettings::read(p, Rect(0, 0, 200, 100), 1.0);
    // By the formulas in expectedSample, sharpness 50 and coverage 30 give E = 100 / (101 - 30)
    // and F = 0.5 - 0.65 * E. P is 250 / tan(22.5 degrees): half of a 500-unit view seen under
    // half of a 45 degree field of view.
    EXPECT_NEAR(s.E, 100.0 / 71.0, 1e-12);
    EXPECT_NEAR(s.F, -0.415493, 1e-6);
    EXPECT_NEAR(s.P, 603.553, 1e-3);
    EXPECT_TRUE(s.projection);
    ASSERT_TRUE(s.field);
    // A selection without width or height builds no field: nothing divides by its size.
    for (const Rect& empty : {Rect(10, 10, 10, 50), Rect(10, 10, 40, 10)}) {
        const CloudsSettings e = CloudsSettings::read(p, empty, 1.0);
        EXPECT_FALSE(e.field);
        EXPECT_TRUE(std::isfinite(e.E) && std::isfinite(e.P) && std::isfinite(e.A0));
    }
    // A hand-made mode reads as the default, Wispy.
    ParameterMap odd = p;
    odd.insert(CloudsFilter::kCloudMode, 12345);
    EXPECT_EQ(CloudsSettings::read(odd, Rect(0, 0, 20, 20), 1.0).mode, CloudsFilter::kWispy);
}

template <class T> class CloudsRender : public ::testing::Test {};
using SampleTypes = ::testing::Types<uchar, ushort>;
TYPED_TEST_SUITE(CloudsRender, SampleTypes);

// Every mode, flat: the rows of the field give the values of its one-point lookups.
TYPED_TEST(CloudsRender, FlatCloudsFollowTheFormulas) {
    using T = TypeParam;
    RestoreClouds restore;
    const BufferPtr input = test::rampPicture<T>(kCloudsBounds, 3);
    for (std::int32_t mode : {CloudsFilter::kFluffy, CloudsFilter::kWispy, CloudsFilter::kPuffy}) {
        SCOPED_TRACE(mode);
        ParameterMap p = smallClouds();
        p.insert(CloudsFilter::kCloudMode, mode);
        p.insert(CloudsFilter::kPerspective, false);
        // Replaces the 60 of smallClouds, at which even a cloud value of 0 keeps an opacity of
        // 0.007 and leaves no bare sky to count.
        p.insert(CloudsFilter::kCoverage, 30);
        const BufferPtr out = test::renderTiled<T>(40, test::umbrella(), input, true, p);
        // The field is built here from plain numbers, so the cell has to follow the puff size in
        // smallClouds and the tile the picture's size; changing one side alone breaks the exact
        // match.
        const CellSize cell{20, 20};
        const TileSize tile{kCloudsBounds.width(), kCloudsBounds.height()};
        std::unique_ptr<FBMField<double>> field;
        if (mode == CloudsFilter::kPuffy)
            field = std::make_unique<TurbulenceField<double>>(cell, 1.0, 1, 0.5, 1.0, false, tile, true);
        else
            field = std::make_unique<FBMField<double>>(cell, 1.0, 1, 0.5, 1.0, false, tile, true);
        Pixel<T> zenithPixel(PixelFormat::rgb());
        VTColor::fromRgb(0, 108, 250).fillPixel(zenithPixel);
        int zenith = 0;
        for (int y = 0; y < kCloudsBounds.bottom; ++y)
            for (int x = 0; x < kCloudsBounds.right; ++x) {
                for (int c = 0; c < 3; ++c)
                    ASSERT_EQ(cloudsSampleAt<T>(*out, x, y, c), expectedSample<T>(p, *field, x, y, c))
                        << x << "," << y << "," << c;
                zenith += cloudsSampleAt<T>(*out, x, y, 2) == zenithPixel.samples[2];
            }
        // Perspective off: where no cloud is, the sky is the zenith colour exactly (turbulence at
        // this coverage leaves a trace of cloud everywhere).
        if (mode != CloudsFilter::kPuffy) {
            EXPECT_GT(zenith, 0);
        }
        EXPECT_LT(zenith, kCloudsBounds.width() * kCloudsBounds.height());
    }
}

TYPED_TEST(CloudsRender, SamePixelsForAnyTilingAndThreads) {
    using T = TypeParam;
    RestoreClouds restore;
    for (int channels : {3, 4}) {
        for (bool seamless : {false, true}) {
            SCOPED_TRACE(channels * 10 + seamless);
            const BufferPtr input = test::rampPicture<T>(kCloudsBounds, channels);
            ParameterMap p = smallClouds();
            p.insert(CloudsFilter::kSeamless, seamless);
            // One tile size exceeds the picture, the other, 23, doesn't line up with the 20-pixel
            // puffs. Perspective stays on, so the rays mustn't depend on where a tile starts.
            const BufferPtr whole = test::renderTiled<T>(100000, test::umbrella(), input, false, p);
            const BufferPtr tiled = test::renderTiled<T>(23, test::umbrella(), input, true, p);
            EXPECT_TRUE(test::sameSamples(*whole, *tiled));
            EXPECT_FALSE(test::sameSamples(*whole, *input));
            p.insert(CloudsFilter::kSeed, 7);
            const BufferPtr reseeded = test::renderTiled<T>(23, test::umbrella(), input, true, p);
            // Tile size was just shown to make no difference, and the seed is the one parameter
            // changed, so it must account for the new pixels.
            EXPECT_FALSE(test::sameSamples(*whole, *reseeded));
        }
    }
}

TYPED_TEST(CloudsRender, OutputStaysInsideTheSelection) {
    using T = TypeParam;
    RestoreClouds restore;
    test::expectOutputInsideLeftColumns<T>(kCloudsBounds, smallClouds());
}

// Full opacity and every colour 210: the result is 210, not one level above.
TEST(CloudsRenderRounding, FullOpacityKeepsTheCloudColour) {
    RestoreClouds restore;
    ParameterMap p = test::effectDefaults<CloudsFilter>();
    // Coverage and sharpness of 100 give a slope of 2.439 and an offset of 0.5 + 0.05 * 2.439 =
    // 0.622, so cloud values from about 0.155 up are fully opaque.
    p.insert(CloudsFilter::kCoverage, 100);
    p.insert(CloudsFilter::kEdgeSharpness, 100);
    p.insert(CloudsFilter::kPerspective, false);
    p.insert(CloudsFilter::kCloudMode, CloudsFilter::kFluffy);
    // The zenith gets the same colour, so pixels short of full opacity must come to 210 as well.
    // Perspective is off, so the horizon colour plays no part.
    for (std::int32_t key : {CloudsFilter::kBaseColor, CloudsFilter::kEdgeColor, CloudsFilter::kZenithColor})
        p.insert(key, rgbText(210, 210, 210));
    const BufferPtr out =
        test::renderTiled<uchar>(64, test::umbrella(), test::rampPicture<uchar>(kCloudsBounds, 3), true, p);
    for (int y = 0; y < kCloudsBounds.bottom; ++y)
        for (int x = 0; x < kCloudsBounds.right; ++x)
            ASSERT_EQ(cloudsSampleAt<uchar>(*out, x, y, 0), 210) << x << "," << y;
}

// Over a transparent layer with the sky off, the clouds bring their own alpha.
TEST(CloudsRenderAlpha, TransparentInputTakesTheCloudOpacity) {
    RestoreClouds restore;
    const BufferPtr input = std::make_shared<VTImageBuffer>(kCloudsBounds, 1, 4);
    for (int y = 0; y < kCloudsBounds.bottom; ++y)
        for (int x = 0; x < kCloudsBounds.right; ++x)
            for (int c = 0; c < 4; ++c)
                reinterpret_cast<uchar*>(input->pixelAddress(x, y))[c] = 0;
    ParameterMap p = smallClouds();
    p.insert(CloudsFilter::kDrawSky, false);
    p.insert(CloudsFilter::kPerspective, false);
    p.insert(CloudsFilter::kCloudMode, CloudsFilter::kFluffy);
    for (std::int32_t key : {CloudsFilter::kBaseColor, CloudsFilter::kEdgeColor})
        p.insert(key, rgbText(100, 100, 100));
    const BufferPtr out = test::renderTiled<uchar>(64, test::umbrella(), input, true, p);
    int clouded = 0;
    for (int y = 0; y < kCloudsBounds.bottom; ++y)
        for (int x = 0; x < kCloudsBounds.right; ++x) {
            const uchar a = cloudsSampleAt<uchar>(*out, x, y, 3);
            // Colour isn't multiplied by alpha: a pixel of alpha 1 holds 100 just like one of
            // alpha 255. Equal base and edge colours take the cloud value out of the mix.
            EXPECT_EQ(cloudsSampleAt<uchar>(*out, x, y, 0), a > 0 ? 100 : 0);
            clouded += a > 0;
        }
    EXPECT_GT(clouded, 0);
}

// The default view cuts the rows whose ray misses the ceiling only when the view looks below
// the horizon; such rows keep the picture.
TEST(CloudsRenderPerspective, RaysBelowTheHorizonKeepThePicture) {
    RestoreClouds restore;
    const BufferPtr input = test::rampPicture<uchar>(kCloudsBounds, 3);
    ParameterMap p = smallClouds();
    p.insert(CloudsFilter::kViewElevation, -30);
    const BufferPtr out = test::renderTiled<uchar>(64, test::umbrella(), input, true, p);
    // Elevation -30 and field of view 45: the lower rows look down.
    const int lastRow = kCloudsBounds.bottom - 1;
    for (int x = 0; x < kCloudsBounds.right; ++x)
        EXPECT_EQ(std::memcmp(out->pixelAddress(x, lastRow), input->pixelAddress(x, lastRow), 3), 0);
    EXPECT_GT(test::changedPixels(*out, *input, 0, kCloudsBounds.right, 3),
              kCloudsBounds.width() * kCloudsBounds.height() / 3);
}

// With perspective every pixel, down to the rows by the horizon where one row spans many puffs,
// takes the one cloud value where its ray meets the ceiling.
TEST(CloudsRenderPerspective, EveryRowTakesTheValueWhereItsRayMeetsTheCeiling) {
    RestoreClouds restore;
    const Rect bounds(0, 0, 60, 50);
    const BufferPtr input = test::rampPicture<uchar>(bounds, 3);
    ParameterMap p = smallClouds();
    p.insert(CloudsFilter::kCloudMode, CloudsFilter::kFluffy);
    // expectedSample knows neither haze nor a sky gradient, so both are set to 0 to leave the
    // plain zenith colour behind the clouds.
    p.insert(CloudsFilter::kHaze, 0);
    p.insert(CloudsFilter::kSkyGradient, 0);
    const BufferPtr out = test::renderTiled<uchar>(100000, test::umbrella(), input, true, p);
    // The field, P, Q and A0 are taken from CloudsSettings, so this test checks how they are
    // combined into a lookup point, not their values.
    const CloudsSettings s = CloudsSettings::read(p, bounds, 1.0);
    ASSERT_TRUE(s.projection && s.field);
    for (int y = 0; y < bounds.bottom; ++y) {
        // Rows are measured in a frame of 500 units whatever the picture's height: of 50 rows, row
        // 25 lies at 250, the middle. The division is done in double, so no fraction is lost.
        const double yN = double((y - bounds.top) * 500) / bounds.height();
        // The arctangent gives the ray's angle from the middle of the view, 0 for row 25 and -22.5
        // degrees for row 0. A0 tilts it, and the tangent, scaled by Q, gives the row of the field
        // it meets.
        const double cy = stableTan(stableAtan2(yN - 250.0, s.P) + s.A0) * s.Q;
        for (int x = 0; x < bounds.right; ++x) {
            const double xN = double((x - bounds.left) * 500) / bounds.width();
            const double cx = (xN - 250.0) * s.Q / s.P + 250.0;
            for (int c = 0; c < 3; ++c)
                ASSERT_EQ(cloudsSampleAt<uchar>(*out, x, y, c), expectedSample<uchar>(p, *s.field, cx, cy, c))
                    << x << "," << y << "," << c;
        }
    }
}
