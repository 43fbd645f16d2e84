#include "ShadingTestSupport.h"

#include "image/SampleTraits.h"
#include "renderkit/reflection/MapSampling.h"
#include "renderkit/shading/LightingHelpers.h"
#include "renderkit/shading/RipplesShading.h"
#include "tests/support/CpuLevelTestSupport.h"

#include <gtest/gtest.h>

#include <cstdlib>

using namespace lustrane;
using namespace lustrane::test;

namespace {

const Rect kRipplesShadingImage(0, 0, 56, 40);

struct RipplesScene {
    std::shared_ptr<Image<uchar>> source = makePicture<uchar>(PixelFormat::rgb(), kRipplesShadingImage);
    std::shared_ptr<SingleChannelImage<uchar>> mask = makeDisc<uchar>(kRipplesShadingImage, 28, 20, 30);
    std::shared_ptr<SingleChannelImage<double>> heights =
        std::make_shared<SingleChannelImage<double>>(kRipplesShadingImage.inflated(1));
    LightSource<double> light = makeLight<double>(120, 50, PixelFormat::rgb());
    ReflectionMapCache map = makeMap(80, 60);

    RipplesScene() {
        for (int y = -1; y < 41; ++y)
            for (int x = -1; x < 57; ++x)
                heights->at(x, y) = 3.0 + 2.5 * std::sin(x * 0.4) * std::cos(y * 0.3);
    }
    RipplesShading<uchar> shading(Image<uchar>& out) const { return shadingOver(*source, *mask, out); }
    template <class T>
    RipplesShading<T> shadingOver(const Image<T>& picture, const SingleChannelImage<T>& coverage,
                                  Image<T>& out) const {
        RipplesShading<T> r;
        r.source = &picture;
        r.mask = &coverage;
        r.output = &out;
        r.heights = heights.get();
        r.light = &light;
        r.maxHeight = 5.5;
        r.refraction = 0.6;
        r.reflect = true;
        r.reflectionCoverage = 0.3;
        r.map = &map;
        return r;
    }
};

} // namespace

TEST(RipplesShadingTest, TilesEqualTheWholeImage) {
    for (bool alpha : {false, true}) {
        RipplesScene scene;
        scene.source = makePicture<uchar>(PixelFormat::rgb(alpha), kRipplesShadingImage);
        auto whole = copyOf(*scene.source);
        scene.shading(*whole).render(kRipplesShadingImage, DummyAbortTester(), nullptr, 0.4, 1.0);
        EXPECT_FALSE(sameSamples(*whole, *scene.source));
        auto tiled = copyOf(*scene.source);
        for (const Rect& tile : kRipplesShadingImage.splitIntoTiles(16))
            scene.shading(*tiled).render(tile, DummyAbortTester(), nullptr, 0.4, 1.0);
        EXPECT_TRUE(sameSamples(*whole, *tiled)) << alpha;
    }
}

TEST(RipplesShadingTest, StillWaterCopiesTheInput) {
    RipplesScene scene;
    scene.source = makePicture<uchar>(PixelFormat::rgb(true), kRipplesShadingImage);
    scene.heights->fill(0.0);
    auto out = std::make_shared<Image<uchar>>(scene.source->format, kRipplesShadingImage);
    out->fillRect(7, kRipplesShadingImage);
    scene.shading(*out).render(kRipplesShadingImage, DummyAbortTester(), nullptr, 0, 1);
    EXPECT_TRUE(sameSamples(*scene.source, *out));

    // 16 bits as well.
    auto source16 = makePicture<ushort>(PixelFormat::rgb(), kRipplesShadingImage);
    auto mask16 = makeDisc<ushort>(kRipplesShadingImage, 28, 20, 30);
    auto out16 = std::make_shared<Image<ushort>>(source16->format, kRipplesShadingImage);
    out16->fillRect(9, kRipplesShadingImage);
    scene.shadingOver(*source16, *mask16, *out16)
        .render(kRipplesShadingImage, DummyAbortTester(), nullptr, 0, 1);
    EXPECT_TRUE(sameSamples(*source16, *out16));
}

TEST(RipplesShadingTest, ZeroMaskLeavesAnOpaquePictureAlone) {
    RipplesScene scene;
    scene.mask->fill(0);
    auto out = copyOf(*scene.source);
    scene.shading(*out).render(kRipplesShadingImage, DummyAbortTester(), nullptr, 0, 1);
    EXPECT_TRUE(sameSamples(*scene.source, *out));
}

TEST(RipplesShadingTest, OutsideThePictureMirrorsUnlessDeepInsideTheMask) {
    // A steep left-falling slope at column 0 sends the refracted point past the left edge.
    RipplesScene scene;
    for (int y = -1; y < 41; ++y)
        for (int x = -1; x < 57; ++x)
            scene.heights->at(x, y) = 2.0 - 5.0 * x;
    scene.light = makeLight<double>(0, -90, PixelFormat::rgb()); // from below: no highlight
    for (bool deep : {false, true}) {
        scene.mask->fill(deep ? 255 : 0);
        scene.mask->outsideValue = deep ? 255 : 0;
        auto out = copyOf(*scene.source);
        RipplesShading<uchar> r = scene.shading(*out);
        r.reflect = false;
        r.refraction = 1.0;
        r.maskedOutput = false;
        r.render(Rect(0, 10, 1, 11), DummyAbortTester(), nullptr, 0, 1);
        const double offset = -5.0 * (1.0 - 0.02) * 2.0 / (1.0 + 0.02 * 25.0);
        const double u = deep ? offset : -offset; // clamped by the sampler, or mirrored at 0
        double expected[3];
        sampleBilinearSamples<double>(*scene.source, u, 10.0, expected);
        for (int c = 0; c < 3; ++c)
            EXPECT_EQ(static_cast<int>(expected[c] / 255.0 * 255.0), out->pixelPtr(0, 10)[c]) << deep << c;
    }
}

// The map covers the water by its strength alone, on calm water as on waves: at 0 calm water
// shows the picture under it, at 100 the map lies over all of it.
TEST(RipplesShadingTest, ReflectionCoversByItsStrengthAloneEvenOnCalmWater) {
    RipplesScene scene;
    scene.light = makeLight<double>(0, -90, PixelFormat::rgb()); // from below: no highlight
    scene.heights->fill(3.0);
    auto shadeFlat = [&](double coverage) {
        auto out = copyOf(*scene.source);
        RipplesShading<uchar> r = scene.shading(*out);
        r.reflectionCoverage = coverage;
        r.maskedOutput = false;
        r.render(kRipplesShadingImage, DummyAbortTester(), nullptr, 0, 1);
        return out;
    };
    const auto none = shadeFlat(0.0);
    const auto full = shadeFlat(1.0);
    int covered = 0, pixels = 0;
    for (int y = kRipplesShadingImage.top; y < kRipplesShadingImage.bottom; ++y)
        for (int x = kRipplesShadingImage.left; x < kRipplesShadingImage.right; ++x) {
            ++pixels;
            bool differs = false;
            for (int c = 0; c < 3; ++c) {
                ASSERT_NEAR(none->pixelPtr(x, y)[c], scene.source->pixelPtr(x, y)[c], 1) << x << "," << y;
                differs |= std::abs(full->pixelPtr(x, y)[c] - scene.source->pixelPtr(x, y)[c]) > 2;
            }
            covered += differs;
        }
    EXPECT_GT(covered, pixels * 9 / 10);
}

namespace {

// The unmasked shading of one pixel over an opaque picture, from the kit's pieces: the
// refracted sample, then the full specular highlight.
template <class S>
void plainShading(const Image<S>& source, const SingleChannelImage<double>& heights,
                  const LightSource<double>& light, double refraction, int x, int y, int* out) {
    const double full = SampleTraits<S>::full;
    const double h = heights.at(x, y);
    const double sx = (heights.at(x + 1, y) - heights.at(x - 1, y)) * 0.5;
    const double sy = (heights.at(x, y + 1) - heights.at(x, y - 1)) * 0.5;
    const double q = sx * sx + sy * sy;
    double offset[2];
    refractionOffsetDouble(offset, 1.0 - 0.98 * refraction, h, sx, sy, q);
    Pixel<double> p(source.format);
    sampleBilinearSamples<double>(source, x + offset[0], y + offset[1], p.samples);
    for (int c = 0; c < 3; ++c)
        p.samples[c] /= full;
    Pixel<double> highlight(PixelFormat::make(source.format.mode, 3, true));
    for (int c = 0; c < 3; ++c)
        highlight.colorSamples()[c] = light.color.colorSamples()[c];
    addSpecularHighlight(p, highlight, sx, sy, q, light);
    for (int c = 0; c < 3; ++c)
        out[c] = static_cast<int>(std::min(std::max(p.samples[c], 0.0), 1.0) * full);
}

// A bowl of water: calm at its lowest point, steeper outwards, so that the refracted samples
// fall at every fraction between pixels (some just under a level, where a faint highlight can
// still lift them) while the highlight fades smoothly.
const Rect kBowlImage(0, 0, 320, 240);

template <class S> void expectHighlightsAsThePlainFormula(const LightSource<double>& light) {
    auto heights = std::make_shared<SingleChannelImage<double>>(kBowlImage.inflated(1));
    for (int y = -1; y <= kBowlImage.bottom; ++y)
        for (int x = -1; x <= kBowlImage.right; ++x)
            heights->at(x, y) = 2.0 + 1e-5 * (x * x + 2 * y * y);
    auto source = makePicture<S>(PixelFormat::rgb(), kBowlImage);
    auto coverage = std::make_shared<SingleChannelImage<S>>(kBowlImage);
    coverage->fill(SampleTraits<S>::full);
    coverage->outsideValue = SampleTraits<S>::full; // deep inside everywhere: nothing mirrored
    auto out = copyOf(*source);
    RipplesShading<S> r;
    r.source = source.get();
    r.mask = coverage.get();
    r.output = out.get();
    r.heights = heights.get();
    r.light = &light;
    r.refraction = 0.6;
    r.maskedOutput = false;
    r.render(kBowlImage, DummyAbortTester(), nullptr, 0, 1);
    int differing = 0;
    for (int y = kBowlImage.top; y < kBowlImage.bottom; ++y)
        for (int x = kBowlImage.left; x < kBowlImage.right; ++x) {
            int expected[3];
            plainShading(*source, *heights, light, r.refraction, x, y, expected);
            for (int c = 0; c < 3; ++c)
                differing += expected[c] != int(out->pixelPtr(x, y)[c]);
        }
    EXPECT_EQ(differing, 0) << "bits " << sizeof(S) * 8 << ", exponent " << light.exponent << ", intensity "
                            << light.intensity;
}

} // namespace

// Where the highlight is too faint to be seen the shading may leave out its power, but no
// pixel may differ from the full highlight for that: lights straight above whose calm-water
// highlight lies under or over a thousandth of a level, at 8 and 16 bits, and ordinary ones.
TEST(RipplesShadingTest, HighlightsOfAnyStrengthMatchThePlainFormula) {
    struct Case {
        double exponent, thousandthsOfALevel, intensity; // intensity only for ordinary lights
    };
    const Case cases[] = {{3, 0.9, 0},   {3, 3.0, 0},   {40, 0.9, 0},
                          {203, 0.9, 0}, {143, 0, 0.5}, {20, 0, -1.0}};
    for (int bits : {8, 16})
        for (const Case& c : cases) {
            LightSource<double> light = makeLight<double>(120, 50, PixelFormat::rgb());
            light.exponent = c.exponent;
            light.intensity = c.intensity;
            if (c.thousandthsOfALevel > 0) {
                light.lightVector[0] = light.lightVector[1] = 0.0;
                light.lightVector[2] = 1.0;
                light.intensity = c.thousandthsOfALevel * 1e-3 / (bits == 8 ? 255.0 : 65535.0);
            }
            if (bits == 8)
                expectHighlightsAsThePlainFormula<uchar>(light);
            else
                expectHighlightsAsThePlainFormula<ushort>(light);
        }
}

// Four or eight pixels at a time (AVX2, AVX-512) give the plain loop's pixels, at 8 and 16 bits: over waves,
// still water, a steep side whose sample points leave the picture (mirrored or not), a soft mask, highlights
// faint, ordinary, negative and saturating, with and without the reflection map, into outputs with and
// without alpha, masked or not (at 16 bits with products past the int range).
template <class S> void expectLanesAsThePlainLoop() {
    struct Light {
        double intensity, exponent;
    };
    const Light lights[] = {{0.5, 44.0}, {3.0, 5.0}, {-0.7, 20.0}, {2e-6, 3.0}};
    RipplesScene scene;
    for (int y = -1; y < 41; ++y)
        for (int x = -1; x < 57; ++x)
            scene.heights->at(x, y) = x < 6              ? 9.0 - 1.6 * x
                                      : y > 30 && x > 40 ? 0.0
                                                         : 3.0 + 2.5 * std::sin(x * 0.4) * std::cos(y * 0.3);
    auto source = makePicture<S>(PixelFormat::rgb(), kRipplesShadingImage);
    auto mask = makeDisc<S>(kRipplesShadingImage, 28, 20, 30);
    for (bool alphaOut : {false, true})
        for (bool masked : {false, true})
            for (const Light& l : lights)
                for (bool reflect : {false, true}) {
                    scene.light.intensity = l.intensity;
                    scene.light.exponent = l.exponent;
                    std::vector<std::shared_ptr<Image<S>>> out;
                    for (simd::CpuLevel level : test::cpuLevels()) {
                        const simd::CpuLevelCap cap(level);
                        out.push_back(makePicture<S>(PixelFormat::rgb(alphaOut), kRipplesShadingImage));
                        RipplesShading<S> r = scene.shadingOver(*source, *mask, *out.back());
                        r.reflect = reflect;
                        r.maskedOutput = masked;
                        for (const Rect& tile : kRipplesShadingImage.splitIntoTiles(24))
                            r.render(tile, DummyAbortTester(), nullptr, 0, 1);
                    }
                    for (std::size_t i = 1; i < out.size(); ++i)
                        EXPECT_TRUE(sameSamples(*out[0], *out[i]))
                        << simd::levelName(test::cpuLevels()[i]) << " bits " << sizeof(S) * 8 << " alpha " << alphaOut << " masked " << masked
                        << " intensity " << l.intensity << " map " << reflect;
                }
}

TEST(RipplesShadingTest, LanesShadeAsThePlainLoop) {
    expectLanesAsThePlainLoop<uchar>();
    expectLanesAsThePlainLoop<ushort>();
}
