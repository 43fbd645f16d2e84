#include "renderkit/raster/BoltGenerator.h"

#include "image/SampleTraits.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <tuple>
#include <vector>

using namespace lustrane;

namespace {

struct BoltGeneratorAborted final : AbortTester {
    bool isAborted() const override { return true; }
};

bool samePaths(const BoltGenerator& a, const BoltGenerator& b) {
    if (a.paths.size() != b.paths.size())
        return false;
    auto i = b.paths.begin();
    for (const BoltPath& p : a.paths) {
        const BoltPath& q = *i++;
        if (p.size() != q.size())
            return false;
        for (std::size_t k = 0; k < p.size(); ++k)
            if (p[k].x != q[k].x || p[k].y != q[k].y || p[k].radius != q[k].radius ||
                p[k].hasFlash != q[k].hasFlash)
                return false;
    }
    return true;
}

} // namespace

TEST(BoltGenerator, SameSeedSamePathsAndTheFlashRules) {
    const Rect bounds(0, 0, 800, 600);
    BoltGenerator a(bounds, 40, 60, 70, 4), b(bounds, 40, 60, 70, 4), c(bounds, 40, 60, 70, 4);
    a.generateBolt({50, 60, 6, false}, {700, 500, 0, false}, true, 99);
    b.generateBolt({50, 60, 6, false}, {700, 500, 0, false}, true, 99);
    c.generateBolt({50, 60, 6, false}, {700, 500, 0, false}, true, 100);
    a.subdivideBolt({400, 300, 3, true}, 0, 1, 200, 5, 0);
    b.subdivideBolt({400, 300, 3, true}, 0, 1, 200, 5, 0);
    EXPECT_TRUE(samePaths(a, b));
    EXPECT_FALSE(samePaths(a, c));
    EXPECT_GT(a.paths.size(), 2u); // branches were forked
    // The main bolt is the last path of its call: it starts with a flash and, tapered, ends without.
    const BoltPath& main = c.paths.back();
    EXPECT_TRUE(main.front().hasFlash);
    EXPECT_FALSE(main.back().hasFlash);
    EXPECT_EQ(main.front().x, 50);
    EXPECT_EQ(main.back().x, 700);
    for (const BoltPath& p : a.paths)
        for (const BoltPoint& q : p)
            ASSERT_TRUE(std::isfinite(q.radius) && q.radius >= 0);

    BoltGenerator both(bounds, 0, 60, 70, 4);
    both.generateBolt({50, 60, 6, false}, {700, 500, 2, false}, false, 3);
    ASSERT_EQ(both.paths.size(), 1u); // branching 0: no branches
    EXPECT_TRUE(both.paths.back().back().hasFlash);
}

TEST(BoltGenerator, DegenerateBoltsAndWalks) {
    const Rect bounds(0, 0, 200, 200);
    // Coincident end points: start and end only, branches (if any) along (1, 0).
    BoltGenerator same(bounds, 100, 50, 50, 4);
    same.generateBolt({20, 20, 3, false}, {20, 20, 1, false}, false, 1);
    EXPECT_EQ(same.paths.back().size(), 2u);

    // Jaggedness 0 gives a straight main bolt.
    BoltGenerator straight(bounds, 0, 50, 0, 4);
    straight.generateBolt({10, 10, 2, false}, {190, 100, 2, false}, false, 8);
    for (const BoltPoint& p : straight.paths.back())
        EXPECT_NEAR((p.x - 10) * 90 - (p.y - 10) * 180, 0.0, 1e-6);

    // A walk that starts facing out of the bounds is its start alone; others stay within length / step.
    BoltGenerator walk(bounds, 0, 50, 50, 3);
    walk.subdivideBolt({199, 100, 2, false}, 1, 0, 50, 4, 0);
    EXPECT_EQ(walk.paths.back().size(), 1u);
    walk.subdivideBolt({100, 100, 2, false}, 0, -1, 50, 4, 0);
    EXPECT_LE(walk.paths.back().size(), 1u + 50 / 3);

    // A zero step length still ends.
    BoltGenerator zero(bounds, 50, 50, 50, 0);
    zero.generateBolt({10, 10, 2, false}, {12, 10, 2, false}, false, 2);
    EXPECT_FALSE(zero.paths.empty());
}

TEST(BoltDrawing, CoreGlowShapeAndBoltsOutsideTheImage) {
    const Rect bounds(0, 0, 120, 80);
    const VTColor white = VTColor::fromRgb(255, 255, 255), blue = VTColor::fromRgb(0, 0, 255);
    SingleChannelImage<uchar> noMask(bounds);
    noMask.fill(0);
    const DummyAbortTester never;

    // Without glow only the core shows: the inner colour at full alpha on the path, nothing far away.
    BoltGenerator g(bounds, 0, 50, 0, 4);
    g.generateBolt({10, 40, 3, false}, {110, 40, 3, false}, true, 1);
    Image<uchar> image(PixelFormat::rgb(true), bounds);
    image.fillRect(0, bounds);
    g.render8(image, bounds, 1.0, 0.0, 5.0, 1.0, 0.0, 3.0, white, blue, false, noMask, never, nullptr, 0, 1);
    EXPECT_EQ(image.pixelPtr(60, 40)[0], 255);
    EXPECT_EQ(image.pixelPtr(60, 40)[3], 255);
    EXPECT_EQ(image.pixelPtr(60, 10)[3], 0);

    // With glow the light reaches further; inside a full shape mask nothing changes.
    Image<ushort> glow(PixelFormat::rgb(false), bounds);
    glow.fillRect(1000, bounds);
    SingleChannelImage<ushort> shape(bounds);
    shape.fill(0);
    shape.fillRect(32768, Rect(50, 0, 70, 80));
    g.render16(glow, bounds, 1.0, 1.0, 8.0, 1.0, 0.0, 3.0, white, blue, true, shape, never, nullptr, 0, 1);
    EXPECT_GT(glow.pixelPtr(30, 46)[2], 1000);
    EXPECT_EQ(glow.pixelPtr(60, 40)[0], 1000);
    EXPECT_EQ(glow.pixelPtr(60, 40)[2], 1000);

    // End points outside the image, or coincident, draw what falls inside and nothing else.
    BoltGenerator far(Rect(-5000, -5000, 5000, 5000), 60, 80, 80, 4);
    far.generateBolt({-900, -300, 4, false}, {1500, 500, 4, false}, false, 4);
    far.generateBolt({-50, -50, 4, false}, {-50, -50, 4, false}, false, 4);
    far.subdivideBolt({3000, 3000, 4, false}, -1, -1, 400, 9, 0);
    Image<uchar> clipped(PixelFormat::rgb(false), bounds);
    clipped.fillRect(7, bounds);
    far.render8(clipped, bounds, 2.0, 0.5, 10.0, 0.5, 0.5, 2.0, white, blue, false, noMask, never, nullptr, 0,
                1);

    // Veins: an abort before drawing returns 1 and leaves the canvas.
    SingleChannelImage<float> canvas(bounds);
    canvas.fill(0.0f);
    EXPECT_EQ(g.drawVeins(canvas, 1.0, false, bounds, BoltGeneratorAborted(), nullptr, 1.0), kResultAborted);
    EXPECT_EQ(canvas.at(60, 40), 0.0f);
    EXPECT_EQ(g.drawVeins(canvas, 1.0, true, bounds, never, nullptr, 1.0), kResultDone);
    EXPECT_FLOAT_EQ(canvas.at(60, 40), 1.0f);
}

namespace {

template <class T> int differingSamples(const Image<T>& a, const Image<T>& b) {
    int n = 0;
    for (int y = a.bounds().top; y < a.bounds().bottom; ++y)
        for (int x = a.bounds().left; x < a.bounds().right; ++x)
            for (int c = 0; c < a.format.totalChannels; ++c)
                n += a.pixelPtr(x, y)[c] != b.pixelPtr(x, y)[c];
    return n;
}

// Every tile drawn with the render's one prepared glow against the same tile blurring its own
// glow over a margin of the glow's reach.
template <class T> void expectPreparedGlowMatches(double scale, double glowWidth, bool aroundShape) {
    SCOPED_TRACE(testing::Message() << "scale " << scale << " glow " << glowWidth << " around " << aroundShape
                                    << " bits " << 8 * sizeof(T));
    constexpr int FS = SampleTraits<T>::full;
    const Rect whole(0, 0, 420, 300);
    const Rect limit(0, 0, int(whole.right / scale), int(whole.bottom / scale));
    BoltGenerator g(whole, 60, 50, 60, 3.0);
    for (int i = 0; i < 10; ++i) {
        g.subdivideBolt({150.0 + 12 * i, 110.0, 4.0, false}, 0.2 * (i - 5), -1.0, 150, i, 0);
        g.subdivideBolt({150.0 + 12 * i, 190.0, 3.0, false}, 0.1 * (5 - i), 1.0, 120, 20 + i, 0);
    }
    // A block with a soft rim, at the render scale.
    SingleChannelImage<T> shape(limit);
    for (int y = limit.top; y < limit.bottom; ++y)
        for (int x = limit.left; x < limit.right; ++x) {
            const double dx = std::abs(x * scale - 210.0) - 60.0, dy = std::abs(y * scale - 150.0) - 40.0;
            shape.at(x, y) = static_cast<T>(std::clamp(-std::max(dx, dy) / 6.0, 0.0, 1.0) * FS);
        }
    const DummyAbortTester never;
    const VTColor inner = VTColor::fromRgb(255, 240, 200), outer = VTColor::fromRgb(40, 60, 255);
    const auto glow =
        g.prepareGlow(limit, scale, 0.8, glowWidth, 5.0, aroundShape, shape, never, nullptr, 0, 1);
    ASSERT_TRUE(glow);
    for (const Rect& tile : limit.splitIntoTiles(37)) {
        Image<T> own(PixelFormat::rgb(true), tile), shared(PixelFormat::rgb(true), tile);
        own.fillRect(static_cast<T>(FS / 3), tile);
        shared.fillRect(static_cast<T>(FS / 3), tile);
        g.render(own, limit, scale, 0.8, glowWidth, 1.0, 1.0, 5.0, inner, outer, aroundShape, shape, never,
                 nullptr, 0, 1);
        g.render(shared, limit, scale, 0.8, glowWidth, 1.0, 1.0, 5.0, inner, outer, aroundShape, shape, never,
                 nullptr, 0, 1, glow.get());
        ASSERT_EQ(differingSamples(own, shared), 0) << tile.left << "," << tile.top;
    }
}

} // namespace

TEST(BoltDrawing, APreparedGlowGivesEveryTileItsOwnBlursPixels) {
    for (const auto& c : std::vector<std::tuple<double, double, bool>>{{1.0, 3.0, true},
                                                                       {1.0, 12.0, true},
                                                                       {1.0, 45.0, false},
                                                                       {1.0, 110.0, true},
                                                                       {2.0, 60.0, true}}) {
        expectPreparedGlowMatches<uchar>(std::get<0>(c), std::get<1>(c), std::get<2>(c));
        expectPreparedGlowMatches<ushort>(std::get<0>(c), std::get<1>(c), std::get<2>(c));
    }
    // Too narrow a glow to decimate: each tile blurs its own.
    const Rect bounds(0, 0, 50, 50);
    SingleChannelImage<uchar> shape(bounds);
    shape.fill(0);
    BoltGenerator g(bounds, 0, 50, 0, 4);
    EXPECT_FALSE(g.prepareGlow(bounds, 1.0, 1.0, 2.0, 3.0, true, shape, DummyAbortTester(), nullptr, 0, 1));
}
