/*
 * Renders a small glass shape over a test picture and checks the pixels: tiles against the whole
 * image, effects switched off one by one, the slope at a crease, aborting, and stored hashes.
 * GlassScene owns the inputs. A test may change them, takes a GlassShading from shading(), adjusts
 * its fields, then calls bind for picture, mask and output, and last render for a rectangle. The
 * shading keeps pointers into the scene, so the scene has to outlive it.
 */
#include "ShadingTestSupport.h"

#include "renderkit/shading/GlassShading.h"

#include <gtest/gtest.h>

using namespace lustrane;
using namespace lustrane::test;

namespace {

const Rect kGlassShadingImage(0, 0, 64, 48);

// Default inputs of a render, held by shared pointers so that a test can swap one. The heights
// reach one pixel past the picture on each side, because the slope of a border pixel needs
// neighbours there.
template <class S> struct GlassScene {
    std::shared_ptr<Image<S>> source = makePicture<S>(PixelFormat::rgb(true), kGlassShadingImage);
    std::shared_ptr<SingleChannelImage<S>> mask = makeDisc<S>(kGlassShadingImage, 30, 22, 18);
    std::shared_ptr<SingleChannelImage<float>> heights =
        makeDome<float>(kGlassShadingImage.inflated(1), 30, 22, 18, 9);
    LightSource<float> light = makeLight<float>(135, 45, PixelFormat::rgb(true));
    ReflectionMapCache map = makeMap(90, 70);

    // Heights, light and map are handed over as raw pointers. Replace scene.heights before calling
    // this, or the shading keeps pointing at the old image; source and mask are picked up later,
    // in bind.
    GlassShading<S> shading() const {
        GlassShading<S> g;
        g.heights = heights.get();
        g.light = &light;
        // Centre (30, 22) and radius 18 give 12 to 48 and 4 to 40; right and bottom are exclusive,
        // hence 49 and 41.
        g.objectRect = Rect(12, 4, 49, 41);
        g.maxHeight = 9.0f;
        g.refraction = 0.4f;
        g.opacity = 0.7f;
        g.tinting = 0.3f;
        g.innerShadow = 0.5f;
        g.map = &map;
        g.reflectionStrength = 0.25f;
        g.dropShadow = 0.6f;
        g.shadowBlur = 2.2f;
        g.shadowDistance = 2.2f;
        g.shadowGlow = 0.4f;
        return g;
    }
    void bind(GlassShading<S>& g, Image<S>& output) const { g.bind(*source, *mask, output); }
    void render(const GlassShading<S>& g, const Rect& tile) const {
        g.render(tile, DummyAbortTester(), nullptr);
    }
};

// Overloads on the mask's sample type let the templated test call one name for both depths. The
// two 2.2 arguments have to match shadowBlur and shadowDistance in GlassScene::shading(), or the
// shared maps would differ from those a render builds for itself.
GlassShadowMaps buildMaps(const SingleChannelImage<uchar>& mask, const LightSource<float>& light) {
    return buildGlassShadowMaps8(mask, light, 2.2f, 2.2f, DummyAbortTester(), nullptr, 0, 1);
}
GlassShadowMaps buildMaps(const SingleChannelImage<ushort>& mask, const LightSource<float>& light) {
    return buildGlassShadowMaps16(mask, light, 2.2f, 2.2f, DummyAbortTester(), nullptr, 0, 1);
}

// Renders the same scene three times, whole, in tiles and in tiles with shared shadow maps, and
// expects identical samples. A shading step that depended on where a tile begins would show up
// here as a difference.
template <class S> void expectTilesEqualWhole() {
    GlassScene<S> scene;
    auto whole = copyOf(*scene.source);
    auto g = scene.shading();
    scene.bind(g, *whole);
    scene.render(g, kGlassShadingImage);
    // Without this guard the comparisons below would also pass if render wrote nothing at all.
    EXPECT_FALSE(sameSamples(*whole, *scene.source)); // the glass did something

    // Each tile its own call, building its own shadow maps, as every task did.
    auto tiled = copyOf(*scene.source);
    // 20 divides neither 64 nor 48, so the tiles cannot all be full squares. They share one
    // output, kept apart from the source, so a finished tile does not alter the picture the next
    // one refracts.
    for (const Rect& tile : kGlassShadingImage.splitIntoTiles(20)) {
        auto t = scene.shading();
        scene.bind(t, *tiled);
        scene.render(t, tile);
    }
    EXPECT_TRUE(sameSamples(*whole, *tiled));

    // The maps built once for the render give the same pixels.
    const GlassShadowMaps maps = buildMaps(*scene.mask, scene.light);
    auto shared = copyOf(*scene.source);
    for (const Rect& tile : kGlassShadingImage.splitIntoTiles(20)) {
        auto t = scene.shading();
        // The shading holds just the address, so the maps must live until the last tile is
        // rendered.
        t.shadowMaps = &maps;
        scene.bind(t, *shared);
        scene.render(t, tile);
    }
    EXPECT_TRUE(sameSamples(*whole, *shared));
}

} // namespace

TEST(GlassShadingTest, TilesEqualTheWholeImage8) {
    expectTilesEqualWhole<uchar>();
}

TEST(GlassShadingTest, TilesEqualTheWholeImage16) {
    expectTilesEqualWhole<ushort>();
}

TEST(GlassShadingTest, ZeroCoverageLeavesThePictureWithoutDropShadow) {
    GlassScene<uchar> scene;
    // Source and mask are read through the scene at bind, so changing them before that call is
    // enough.
    scene.source = makePicture<uchar>(PixelFormat::rgb(), kGlassShadingImage);
    scene.mask->fill(0);
    auto g = scene.shading();
    g.dropShadow = 0.0f;
    g.shadowGlow = 1.0f; // no glow without a drop shadow
    auto out = copyOf(*scene.source);
    scene.bind(g, *out);
    scene.render(g, kGlassShadingImage);
    EXPECT_TRUE(sameSamples(*scene.source, *out));

    // With the shape taken from transparency, alpha outside the shape becomes 0.
    GlassScene<uchar> alpha;
    alpha.mask->fill(0);
    auto t = alpha.shading();
    t.dropShadow = 0.0f;
    t.transparencyIsShape = true;
    auto cleared = copyOf(*alpha.source);
    alpha.bind(t, *cleared);
    alpha.render(t, kGlassShadingImage);
    for (int y = 0; y < 48; y += 5)
        for (int x = 0; x < 64; x += 5)
            ASSERT_EQ(0, cleared->pixelPtr(x, y)[3]);
}

TEST(GlassShadingTest, RefractionDisplacesOnlyWhenAsked) {
    // Plain clear glass: no tint, body, shadows, map or highlight (light from below).
    GlassScene<uchar> scene;
    scene.source = makePicture<uchar>(PixelFormat::rgb(), kGlassShadingImage);
    scene.mask->fill(255);
    // An inclination of -90 puts the light under the surface, which rules out a highlight.
    scene.light = makeLight<float>(0, -90, PixelFormat::rgb());
    auto g = scene.shading();
    g.opacity = g.tinting = g.innerShadow = g.dropShadow = 0.0f;
    g.map = nullptr;
    g.refraction = 0.0f;
    auto still = copyOf(*scene.source);
    scene.bind(g, *still);
    scene.render(g, kGlassShadingImage);
    int maxDiff = 0;
    for (int y = 0; y < 48; ++y)
        for (int x = 0; x < 64; ++x)
            for (int c = 0; c < 3; ++c)
                maxDiff =
                    std::max(maxDiff, std::abs(still->pixelPtr(x, y)[c] - scene.source->pixelPtr(x, y)[c]));
    EXPECT_LE(maxDiff, 1); // only the truncation of ÷ 255 × 255

    // The one setting changed from the render above, so any larger difference comes from
    // refraction.
    g.refraction = 1.0f;
    auto bent = copyOf(*scene.source);
    scene.bind(g, *bent);
    scene.render(g, kGlassShadingImage);
    // Counts pixels that change by more than 1, the rounding error allowed above, so rounding
    // alone cannot reach the 100 of 3072 pixels required.
    int moved = 0;
    for (int y = 0; y < 48; ++y)
        for (int x = 0; x < 64; ++x)
            moved += std::abs(bent->pixelPtr(x, y)[0] - scene.source->pixelPtr(x, y)[0]) > 1;
    EXPECT_GT(moved, 100);
}

// The highlight takes the slope from the heights on either side of a pixel, a crease included:
// on the mitre of two faces (heights 0.5 × min(x, y)) a pixel of the diagonal shines as a plane
// of the mean slope (0.25, 0.25) would, not as a flat face.
TEST(GlassShadingTest, TheHighlightTakesTheCentralSlopeAtACrease) {
    const Rect bounds(0, 0, 40, 40);
    // Fills a height image from a function. The loops run from -1 up to and including right and
    // bottom because the inflated image has one extra pixel on every side.
    const auto heightsOf = [&](auto height) {
        auto h = std::make_shared<SingleChannelImage<float>>(bounds.inflated(1));
        for (int y = -1; y <= bounds.bottom; ++y)
            for (int x = -1; x <= bounds.right; ++x)
                h->at(x, y) = height(x, y);
        return h;
    };
    // Renders a fully covered picture with everything but the highlight switched off, so
    // differences between two results come from the heights. The scene is local; the returned
    // image is shared and outlives it.
    const auto render = [&](const std::shared_ptr<SingleChannelImage<float>>& heights, double direction) {
        GlassScene<uchar> scene;
        scene.source = makePicture<uchar>(PixelFormat::rgb(), bounds);
        scene.mask = std::make_shared<SingleChannelImage<uchar>>(bounds);
        scene.mask->fill(255);
        scene.heights = heights;
        scene.light = makeLight<float>(direction, 51, PixelFormat::rgb());
        auto g = scene.shading();
        g.objectRect = bounds;
        // Above any height used here: the mitre and the plane both peak at 20, at corner (40, 40).
        g.maxHeight = 100.0f;
        g.opacity = g.tinting = g.innerShadow = g.dropShadow = g.refraction = 0.0f;
        g.map = nullptr;
        auto out = copyOf(*scene.source);
        scene.bind(g, *out);
        scene.render(g, bounds);
        return out;
    };
    int lit = 0;
    // The four diagonal directions put the light up, down and across the slope, so at least one
    // should catch it.
    for (const double direction : {45.0, 135.0, 225.0, 315.0}) {
        SCOPED_TRACE(direction);
        // At (10, 10) the mitre's left and right neighbours are 4.5 and 5.0 high, a rise of 0.5
        // over 2 pixels, so the central slope is 0.25. The plane has the same slope and, at 0.25 ×
        // 20 = 5, the same height.
        const auto mitre =
            render(heightsOf([](int x, int y) { return 0.5f * float(std::min(x, y)); }), direction);
        const auto plane = render(heightsOf([](int x, int y) { return 0.25f * float(x + y); }), direction);
        const auto flat = render(heightsOf([](int, int) { return 5.0f; }), direction);
        // Follows the crease along the diagonal, staying two pixels clear of the border.
        for (int k = 2; k < 38; ++k)
            for (int c = 0; c < 3; ++c) {
                ASSERT_EQ(mitre->pixelPtr(k, k)[c], plane->pixelPtr(k, k)[c]) << k;
                // Counts samples that differ from the flat face; if the light never showed, mitre
                // and plane would agree without proving anything.
                lit += mitre->pixelPtr(k, k)[c] != flat->pixelPtr(k, k)[c];
            }
    }
    EXPECT_GT(lit, 0); // the mean slope catches the light as the flat face does not
}

TEST(GlassShadingTest, AbortStopsAtARow) {
    GlassScene<uchar> scene;
    auto g = scene.shading();
    auto out = copyOf(*scene.source);
    scene.bind(g, *out);
    class Always : public AbortTester {
    public:
        bool isAborted() const override { return true; }
    } aborted;
    // An abort leaves render as an exception, not as a return value, so callers have to be ready
    // to catch it.
    EXPECT_THROW(g.render(kGlassShadingImage, aborted, nullptr), RenderAbortException);
}

namespace {

// Folds the samples into 64 bits by xor and a wrapping multiplication. The result depends on the
// visiting order (row, column, channel) as well as on the values, so changing the loops or the
// constants invalidates the stored hashes.
template <class S> std::uint64_t samplesHash(const Image<S>& image) {
    std::uint64_t h = 1469598103934665603ull;
    for (int y = image.bounds().top; y < image.bounds().bottom; ++y)
        for (int x = image.bounds().left; x < image.bounds().right; ++x)
            for (int c = 0; c < image.format.totalChannels; ++c) {
                h ^= std::uint64_t(image.pixelPtr(x, y)[c]);
                h *= 1099511628211ull;
            }
    return h;
}

// One combination of settings with its expected hash per depth. The cases below fill it by
// position, so a new field in the middle would shift the values after it.
struct ReferenceCase {
    const char* name;
    bool alpha;        // the picture has alpha
    bool transparency; // the shape comes from it
    bool map;
    float glow;
    float refraction;
    bool mapEverywhere; // the map's rectangle reaches past the glass and its shadow
    std::uint64_t hash8;
    std::uint64_t hash16;
};

// Renders one case in 24-pixel tiles and hashes the result. Fields not named by the case keep the
// values of GlassScene::shading(), so changing those defaults, or the helpers that make the
// pictures, changes the hashes too.
template <class S> std::uint64_t referenceRender(const ReferenceCase& c) {
    GlassScene<S> scene;
    const PixelFormat f = PixelFormat::rgb(c.alpha);
    scene.source = makePicture<S>(f, kGlassShadingImage);
    // The light is rebuilt in the picture's own format so that its colour has matching channels,
    // with or without alpha.
    scene.light = makeLight<float>(135, 45, f);
    auto g = scene.shading();
    g.transparencyIsShape = c.transparency;
    g.map = c.map ? &scene.map : nullptr;
    g.shadowGlow = c.glow;
    g.refraction = c.refraction;
    if (c.mapEverywhere)
        g.objectRect = kGlassShadingImage;
    auto out = copyOf(*scene.source);
    scene.bind(g, *out);
    for (const Rect& tile : kGlassShadingImage.splitIntoTiles(24))
        scene.render(g, tile);
    return samplesHash(*out);
}

} // namespace

// The shading's pixels as they were before it was made faster: every layer, both depths,
// with and without alpha, map, glow and refraction.
TEST(GlassShadingTest, KeepsItsReferencePixels) {
    const ReferenceCase cases[] = {
        {"alpha, map, glow", true, false, true, 0.4f, 0.4f, false, 0x5d08a21fceef79ecull,
         0x4e68d674e768a365ull},
        {"no alpha", false, false, true, 0.4f, 0.4f, false, 0x5a34505c81447b23ull, 0xf6e787f077167642ull},
        {"shape from transparency", true, true, true, 0.0f, 1.0f, false, 0x5752d0b4a2f0122bull,
         0xac59ff35e81fa822ull},
        {"no map, full refraction", true, false, false, 0.9f, 1.0f, false, 0x575089804111bd74ull,
         0x733efed53043ef9aull},
        {"map everywhere", true, false, true, 0.4f, 0.4f, true, 0x6de2081447aa90a5ull, 0x95a784c0601a9967ull},
        {"map everywhere, no alpha", false, false, true, 0.0f, 0.4f, true, 0x7a7630b0bf674dacull,
         0xf3ff92c509cd54b7ull},
    };
    for (const ReferenceCase& c : cases) {
        SCOPED_TRACE(c.name);
        // The comparison is exact: a difference of 1 in a single sample fails. The case is
        // rendered again just for the failure message, which shows the new hash in hexadecimal.
        EXPECT_EQ(referenceRender<uchar>(c), c.hash8) << std::hex << referenceRender<uchar>(c);
        EXPECT_EQ(referenceRender<ushort>(c), c.hash16) << std::hex << referenceRender<ushort>(c);
    }
}
