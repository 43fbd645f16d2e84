#include "EffectRenderTestSupport.h"
#include "effects/clouds/CloudsFilter.h"
#include "effects/clouds/CloudsSettings.h"
#include "filter/values/VTColorText.h"
#include "renderkit/fields/TurbulenceField.h"
#include "tests/support/BufferTestSupport.h"

#include "render/RenderTuning.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>

using namespace lustrane;

namespace {

using F = CloudsFilter;
using BufferPtr = std::shared_ptr<VTImageBuffer>;
using RestoreClouds = test::RestoreEffect<CloudsFilter>;

const Rect kBounds(0, 0, 97, 71);

QString rgbText(int r, int g, int b) {
    return colorToString(VTColor::fromRgb(r, g, b));
}

template <class T> T sampleAt(const VTImageBuffer& b, int x, int y, int c) {
    return reinterpret_cast<const T*>(b.pixelAddress(x, y))[c];
}

// Small features so that the little picture shows clouds and gaps.
ParameterMap smallClouds() {
    ParameterMap p = test::effectDefaults<CloudsFilter>();
    p.insert(F::kPuffSize, 20);
    p.insert(F::kCoverage, 60);
    return p;
}

// The colour of pixel (x, y) straight from the formulas, for 3-channel output without alpha,
// perspective off, over a picture whose sky is drawn.
template <class T>
double expectedSample(const ParameterMap& p, const FBMField<double>& field, int x, int y, int c) {
    const double S = SampleTraits<T>::full;
    const double cov = p[F::kCoverage].toInt() / 100.0;
    const double E = 100.0 / (101.0 - p[F::kEdgeSharpness].toInt() * 0.6);
    const double Fo = 0.5 - (0.95 - cov) * E;
    const std::int32_t mode = p[F::kCloudMode].toInt();
    const double ps = p[F::kPuffSize].toInt();
    double v;
    if (mode == F::kFluffy) {
        v = field.valueAtPoint(x, y) * 0.5 + 0.5;
    } else if (mode == F::kPuffy) {
        v = field.valueAtPoint(x, y);
    } else {
        const double wx = field.valueAtPoint(x + 0.5 * ps, y + 0.5 * ps);
        const double wy = field.valueAtPoint(x + ps, y + ps);
        v = field.valueAtPoint(x + 0.3 * ps * wx, y + 0.3 * ps * wy) * 0.5 + 0.5;
    }
    v = std::min(std::max(v, 0.0), 1.0);
    const double o = std::min(std::max(v * E + Fo, 0.0), 1.0);
    auto channel = [&](std::int32_t key) {
        Pixel<T> px(PixelFormat::rgb());
        VTColor colour;
        colorFromString(colour, p[key].toString());
        colour.fillPixel(px);
        return double(px.samples[c]);
    };
    const double col = channel(F::kBaseColor) * v + (1.0 - v) * channel(F::kEdgeColor);
    return std::min(std::max(std::floor(col * o + channel(F::kZenithColor) * (1.0 - o) + 0.5), 0.0), S);
}

} // namespace

TEST(CloudsFilter, DefaultsAndAnswers) {
    const ParameterMap p = test::ownDefaults<CloudsFilter>();
    EXPECT_EQ(test::ownKeyCount(F::kCode), 17);
    EXPECT_EQ(p[F::kCloudMode].toInt(), F::kWispy);
    EXPECT_EQ(p[F::kPuffSize].toInt(), 100);
    EXPECT_TRUE(p[F::kPerspective].toBool());
    EXPECT_FALSE(p[F::kSeamless].toBool());
    const struct {
        std::int32_t key;
        int r, g, b;
    } colours[] = {{F::kBaseColor, 210, 210, 210},
                   {F::kEdgeColor, 255, 255, 255},
                   {F::kZenithColor, 0, 108, 250},
                   {F::kHorizonColor, 130, 170, 200}};
    for (const auto& c : colours)
        EXPECT_EQ(p[c.key].toString(), rgbText(c.r, c.g, c.b));
    CloudsFilter filter;
    EXPECT_EQ(filter.shortName(), QStringLiteral("Clouds"));
    EXPECT_EQ(filter.outputLayerMode(0, p), 4);
    const Rect r(3, 4, 50, 60);
    EXPECT_EQ(filter.outputRectForInput(r, Rect(0, 0, 500, 500), 1.0, p), r);
    EXPECT_TRUE(registeredEffect(F::kCode) == nullptr || registeredEffect(F::kCode)->renders);
}

TEST(CloudsSettings, DefaultNumbersAndAnEmptySelection) {
    const ParameterMap p = test::ownDefaults<CloudsFilter>();
    const CloudsSettings s = CloudsSettings::read(p, Rect(0, 0, 200, 100), 1.0);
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
    odd.insert(F::kCloudMode, 12345);
    EXPECT_EQ(CloudsSettings::read(odd, Rect(0, 0, 20, 20), 1.0).mode, F::kWispy);
}

template <class T> class CloudsRender : public ::testing::Test {};
using SampleTypes = ::testing::Types<uchar, ushort>;
TYPED_TEST_SUITE(CloudsRender, SampleTypes);

// Every mode, flat: the rows of the field give the values of its one-point lookups.
TYPED_TEST(CloudsRender, FlatCloudsFollowTheFormulas) {
    using T = TypeParam;
    RestoreClouds restore;
    const BufferPtr input = test::rampPicture<T>(kBounds, 3);
    for (std::int32_t mode : {F::kFluffy, F::kWispy, F::kPuffy}) {
        SCOPED_TRACE(mode);
        ParameterMap p = smallClouds();
        p.insert(F::kCloudMode, mode);
        p.insert(F::kPerspective, false);
        p.insert(F::kCoverage, 30);
        const BufferPtr out = test::renderTiled<T>(40, test::umbrella(), input, true, p);
        const CellSize cell{20, 20};
        const TileSize tile{kBounds.width(), kBounds.height()};
        std::unique_ptr<FBMField<double>> field;
        if (mode == F::kPuffy)
            field = std::make_unique<TurbulenceField<double>>(cell, 1.0, 1, 0.5, 1.0, false, tile, true);
        else
            field = std::make_unique<FBMField<double>>(cell, 1.0, 1, 0.5, 1.0, false, tile, true);
        Pixel<T> zenithPixel(PixelFormat::rgb());
        VTColor::fromRgb(0, 108, 250).fillPixel(zenithPixel);
        int zenith = 0;
        for (int y = 0; y < kBounds.bottom; ++y)
            for (int x = 0; x < kBounds.right; ++x) {
                for (int c = 0; c < 3; ++c)
                    ASSERT_EQ(sampleAt<T>(*out, x, y, c), expectedSample<T>(p, *field, x, y, c))
                        << x << "," << y << "," << c;
                zenith += sampleAt<T>(*out, x, y, 2) == zenithPixel.samples[2];
            }
        // Perspective off: where no cloud is, the sky is the zenith colour exactly (turbulence at
        // this coverage leaves a trace of cloud everywhere).
        if (mode != F::kPuffy) {
            EXPECT_GT(zenith, 0);
        }
        EXPECT_LT(zenith, kBounds.width() * kBounds.height());
    }
}

TYPED_TEST(CloudsRender, SamePixelsForAnyTilingAndThreads) {
    using T = TypeParam;
    RestoreClouds restore;
    for (int channels : {3, 4}) {
        for (bool seamless : {false, true}) {
            SCOPED_TRACE(channels * 10 + seamless);
            const BufferPtr input = test::rampPicture<T>(kBounds, channels);
            ParameterMap p = smallClouds();
            p.insert(F::kSeamless, seamless);
            const BufferPtr whole = test::renderTiled<T>(100000, test::umbrella(), input, false, p);
            const BufferPtr tiled = test::renderTiled<T>(23, test::umbrella(), input, true, p);
            EXPECT_TRUE(test::sameSamples(*whole, *tiled));
            EXPECT_FALSE(test::sameSamples(*whole, *input));
            p.insert(F::kSeed, 7);
            const BufferPtr reseeded = test::renderTiled<T>(23, test::umbrella(), input, true, p);
            EXPECT_FALSE(test::sameSamples(*whole, *reseeded));
        }
    }
}

TYPED_TEST(CloudsRender, OutputStaysInsideTheSelection) {
    using T = TypeParam;
    RestoreClouds restore;
    test::expectOutputInsideLeftColumns<T>(kBounds, smallClouds());
}

// Full opacity and every colour 210: the result is 210, not one level above.
TEST(CloudsRenderRounding, FullOpacityKeepsTheCloudColour) {
    RestoreClouds restore;
    ParameterMap p = test::effectDefaults<CloudsFilter>();
    p.insert(F::kCoverage, 100);
    p.insert(F::kEdgeSharpness, 100);
    p.insert(F::kPerspective, false);
    p.insert(F::kCloudMode, F::kFluffy);
    for (std::int32_t key : {F::kBaseColor, F::kEdgeColor, F::kZenithColor})
        p.insert(key, rgbText(210, 210, 210));
    const BufferPtr out =
        test::renderTiled<uchar>(64, test::umbrella(), test::rampPicture<uchar>(kBounds, 3), true, p);
    for (int y = 0; y < kBounds.bottom; ++y)
        for (int x = 0; x < kBounds.right; ++x)
            ASSERT_EQ(sampleAt<uchar>(*out, x, y, 0), 210) << x << "," << y;
}

// Over a transparent layer with the sky off, the clouds bring their own alpha.
TEST(CloudsRenderAlpha, TransparentInputTakesTheCloudOpacity) {
    RestoreClouds restore;
    const BufferPtr input = std::make_shared<VTImageBuffer>(kBounds, 1, 4);
    for (int y = 0; y < kBounds.bottom; ++y)
        for (int x = 0; x < kBounds.right; ++x)
            for (int c = 0; c < 4; ++c)
                reinterpret_cast<uchar*>(input->pixelAddress(x, y))[c] = 0;
    ParameterMap p = smallClouds();
    p.insert(F::kDrawSky, false);
    p.insert(F::kPerspective, false);
    p.insert(F::kCloudMode, F::kFluffy);
    for (std::int32_t key : {F::kBaseColor, F::kEdgeColor})
        p.insert(key, rgbText(100, 100, 100));
    const BufferPtr out = test::renderTiled<uchar>(64, test::umbrella(), input, true, p);
    int clouded = 0;
    for (int y = 0; y < kBounds.bottom; ++y)
        for (int x = 0; x < kBounds.right; ++x) {
            const uchar a = sampleAt<uchar>(*out, x, y, 3);
            EXPECT_EQ(sampleAt<uchar>(*out, x, y, 0), a > 0 ? 100 : 0);
            clouded += a > 0;
        }
    EXPECT_GT(clouded, 0);
}

// The default view cuts the rows whose ray misses the ceiling only when the view looks below
// the horizon; such rows keep the picture.
TEST(CloudsRenderPerspective, RaysBelowTheHorizonKeepThePicture) {
    RestoreClouds restore;
    const BufferPtr input = test::rampPicture<uchar>(kBounds, 3);
    ParameterMap p = smallClouds();
    p.insert(F::kViewElevation, -30);
    const BufferPtr out = test::renderTiled<uchar>(64, test::umbrella(), input, true, p);
    // Elevation -30 and field of view 45: the lower rows look down.
    const int lastRow = kBounds.bottom - 1;
    for (int x = 0; x < kBounds.right; ++x)
        EXPECT_EQ(std::memcmp(out->pixelAddress(x, lastRow), input->pixelAddress(x, lastRow), 3), 0);
    EXPECT_GT(test::changedPixels(*out, *input, 0, kBounds.right, 3), kBounds.width() * kBounds.height() / 3);
}

// Towards the horizon one row spans more of the cloud plane than a puff: a single sample per
// pixel would pick an unrelated stripe of cloud in every row (its rows then differ 2.6 times as
// much as rows higher up, where the view is steep). Squeezed into bands they may differ more than
// those, but far from that much.
TEST(CloudsRenderPerspective, RowsNearTheHorizonFollowOnFromEachOther) {
    RestoreClouds restore;
    const Rect bounds(0, 0, 600, 400);
    const BufferPtr input = test::rampPicture<uchar>(bounds, 3);
    const BufferPtr out =
        test::renderTiled<uchar>(100000, test::umbrella(), input, true, test::effectDefaults<CloudsFilter>());
    // The mean step from one row to the next over the rows from top to bottom.
    const auto rowStep = [&](int top, int bottom) {
        double sum = 0.0;
        for (int y = top; y + 1 < bottom; ++y)
            for (int x = 0; x < bounds.right; ++x)
                for (int c = 0; c < 3; ++c)
                    sum += std::abs(sampleAt<uchar>(*out, x, y + 1, c) - sampleAt<uchar>(*out, x, y, c));
        return sum / ((bottom - top - 1) * bounds.right * 3.0);
    };
    const double high = rowStep(40, 120), low = rowStep(300, 400);
    EXPECT_LT(low, 2.0 * high) << "rows higher up " << high << ", near the horizon " << low;
}
