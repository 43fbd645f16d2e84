/*
 * Checks the Stone Wall effect at three levels: the height formula alone, the height and colour
 * rows computed from it, and the full render through a filter or its pipeline. The surface tests
 * share a small fixture: they change its parameter map, build it once, then read heights and
 * colours back per pixel. The last two tests work on whole renders and on the tasks a stage hands
 * out, and the tasks are inspected but not run. Bounds are mostly counts over all pixels, because
 * the exact wall depends on pseudo-random stones.
 */
#include "EffectRenderTestSupport.h"
#include "effects/snowdrift/SnowDriftFilter.h"
#include "effects/stonewall/StoneWallFilter.h"
#include "effects/stonewall/StoneWallRenderPipeline.h"
#include "effects/stonewall/StoneWallSurface.h"
#include "image/VTImageBuffer.h"
#include "render/RenderSlots.h"
#include "tests/support/BufferTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <vector>

using namespace lustrane;

namespace {

using BufferPtr = std::shared_ptr<VTImageBuffer>;

TEST(StoneWallHeight, JointsAreFlatOrRoundedAndStonesRiseOverOnePixel) {
    struct Case {
        double e, j, hs;
        bool flat;
        double height;
    };
    const double k2 = 2.5 * 2.5; // (j + 0.5)² for j = 2
    // With j = 2 the rounded joint follows 10 / 6.25 * e². At e = 2 that is 6.4, and at e = 2.5 it
    // has already reached 10, so the half-way blend towards the stone adds nothing there. The flat
    // joint at the same e = 2.5 is only at 5.
    const Case cases[] = {
        {0.0, 2, 10, true, 0.0},   // the border
        {1.5, 2, 10, true, 0.0},   // inside the joint
        {2.0, 2, 10, true, 0.0},   // the joint's edge
        {2.5, 2, 10, true, 5.0},   // half way up the stone's edge
        {3.0, 2, 10, true, 10.0},  // the stone
        {9.0, 2, 10, false, 10.0}, // the stone, whatever the joint
        {0.0, 2, 10, false, 0.0},  // a rounded joint reaches 0 on the border
        {2.0, 2, 10, false, 10.0 / k2 * 4},
        {2.5, 2, 10, false, 10.0 / k2 * 6.25 + (10 - 10.0 / k2 * 6.25) * 0.5},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.e << (c.flat ? " flat" : " rounded"));
        EXPECT_NEAR(stoneWallHeight(c.e, c.j, c.hs, c.flat), c.height, 1e-12);
    }
}

// A task's surface over area, for a selection of tile at full size.
template <class T> struct Surface {
    // Starts from the effect's defaults. Changes must go in before build(), which reads the map
    // into the settings.
    ParameterMap map = test::ownDefaults<StoneWallFilter>();
    RenderContext<T> context;
    StoneWallSettings settings;
    std::unique_ptr<StoneWallSurface<T>> surface;

    // The tile is given at full size but the area in render-scale pixels, so at scale 2 one copy
    // of a 150 wide tile is 75 pixels of area. One more row is computed above and below the area.
    void build(const Rect& tile, const Rect& area, double scale) {
        context.maskRect = tile;
        context.wholeImageBounds = tile;
        context.inverseScale = scale;
        settings = StoneWallSettings::read(map, tile, scale);
        surface = std::make_unique<StoneWallSurface<T>>(settings, context, PixelFormat::rgb(), area);
        for (int y = area.top - 1; y < area.bottom + 1; ++y)
            surface->computeRow(y);
    }
    // A row of heights starts at the grown rectangle's left edge, not the area's, so x has to be
    // shifted by it.
    float height(int x, int y) const { return surface->heights(y)[x - surface->grown().left]; }
};

TEST(StoneWallSurfaceTest, FlatMortarLiesAtHeightZero) {
    const Rect tile(0, 0, 160, 120);
    Surface<uchar> flat, rounded;
    flat.map.insert(StoneWallFilter::kStoneSize, QStringLiteral("12 1179870840"));
    flat.map.insert(StoneWallFilter::kMortarThickness, 60);
    // Copying the map keeps stone size and mortar equal, so the two walls have the same layout and
    // differ in the joint's shape alone. The flat wall relies on flat mortar being the default.
    rounded.map = flat.map;
    rounded.map.insert(StoneWallFilter::kFlatMortar, false);
    flat.build(tile, tile, 1);
    rounded.build(tile, tile, 1);
    int zeros = 0, roundedZeros = 0, differ = 0;
    for (int y = 0; y < tile.bottom; ++y)
        for (int x = 0; x < tile.right; ++x) {
            const float h = flat.height(x, y), r = rounded.height(x, y);
            // Comparing with exactly 0 is sound for flat joints, which are given that height and
            // not a computed one. A rounded joint gets there just on the border line itself.
            zeros += h == 0;
            roundedZeros += r == 0;
            // The two differ in the joints only, where the flat one lies lower.
            if (h != r) {
                ++differ;
                EXPECT_LT(h, r);
            }
        }
    const int pixels = tile.width() * tile.height();
    EXPECT_GT(zeros, pixels / 20);
    EXPECT_LT(roundedZeros, zeros / 10);
    // A border pixel can be 0 in both walls and so not differ. The pixels on the stones' one-pixel
    // edge, where the flat wall is still rising, make up for these.
    EXPECT_GE(differ, zeros);
    EXPECT_LT(differ, pixels);
}

TEST(StoneWallSurfaceTest, SeamlessWallRepeatsOverTheSelection) {
    for (double scale : {1.0, 2.0}) {
        SCOPED_TRACE(scale);
        const Rect tile(0, 0, 150, 110);
        Surface<uchar> wall;
        wall.map.insert(StoneWallFilter::kSeamless, true);
        wall.map.insert(StoneWallFilter::kStoneSize, QStringLiteral("14 1179870840"));
        const int w = int(tile.width() / scale), h = int(tile.height() / scale);
        // Two by two copies of the tile, at the render scale.
        wall.build(tile, Rect(0, 0, 2 * w, 2 * h), scale);
        // The cell is stretched so that a whole number of them fills the tile. 150 / 42 rounds to
        // 4 cells of 37.5 pixels, and 110 / 42 to 3 cells of about 36.67; at scale 2 the cells are
        // half as large.
        EXPECT_NEAR(wall.surface->cellWidth() * std::floor(tile.width() / (3 * 14.0) + 0.5), w, 1e-9);
        EXPECT_NEAR(wall.surface->cellHeight() * std::floor(tile.height() / (3 * 14.0) + 0.5), h, 1e-9);
        // One pixel can add up to four: three heights, against the copies to the right, below and
        // diagonal, and one colour. The limit is 33 for the 150 x 110 tile and 8 for the 75 x 55
        // one.
        int seams = 0;
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) {
                const float a = wall.height(x, y);
                for (const auto& d : {std::pair<int, int>{w, 0}, {0, h}, {w, h}})
                    seams += std::fabs(wall.height(x + d.first, y + d.second) - a) > 1e-3f;
                // Colour rows hold three samples a pixel and are read from the area's left edge,
                // here 0, without the shift the heights need.
                const uchar* p = wall.surface->colours(y) + 3 * x;
                const uchar* q = wall.surface->colours(y + h) + 3 * (x + w);
                seams += std::abs(p[0] - q[0]) > 1;
            }
        // Rounding may move a pixel that sits exactly on a border to the next stone, and no more.
        EXPECT_LE(seams, w * h / 500);
    }
}

TEST(StoneWallRenderTest, TransparencyKeepsTheInputAlpha) {
    const Rect bounds(0, 0, 61, 47);
    const BufferPtr input = test::rampPicture<uchar>(bounds, 4);
    registerEffectFilters();
    const ParameterMap parameters = test::effectDefaults<StoneWallFilter>();
    auto output = std::make_shared<VTImageBuffer>(bounds, 1, 4);
    // The output starts as a copy of the input, so a pixel the render never wrote counts as
    // unchanged below.
    output->copyRectFrom(bounds, *input);
    const RenderRequest request(nullptr, nullptr, createFilter(0), 1.0, true, parameters, true, false,
                                PixelFormat::rgb(true), bounds, bounds, bounds, 0, 0, input, output, nullptr,
                                nullptr);
    ASSERT_EQ(finalRender(request), kResultDone);
    int changed = 0;
    for (int y = 0; y < bounds.bottom; ++y)
        for (int x = 0; x < bounds.right; ++x) {
            const uchar* in = reinterpret_cast<const uchar*>(input->pixelAddress(x, y));
            const uchar* out = reinterpret_cast<const uchar*>(output->pixelAddress(x, y));
            // An assertion, so that a wrong alpha stops at the first pixel and names it instead of
            // reporting thousands.
            ASSERT_EQ(out[3], in[3]) << x << ", " << y;
            changed += out[0] != in[0];
        }
    EXPECT_GT(changed, bounds.width() * bounds.height() / 2);
}

// The tasks cover the tile once, and the selection's rectangle in it is shared evenly among the
// asked-for count (a task of the whole tile's parts may find none of it): wherever the selection
// lies, also beyond the tile or nowhere on it. Snow Drift's main stage splits its tiles alike.
TEST(StoneWallRenderTest, TasksShareTheSelectionsRectangleEvenly) {
    struct Case {
        const char* name;
        Rect selection;
        int count;
    } cases[] = {
        {"in the middle", Rect(60, 40, 180, 120), 15},        {"over a corner", Rect(-50, -30, 90, 70), 8},
        {"over the whole tile", Rect(-10, -10, 300, 200), 6}, {"one task", Rect(60, 40, 180, 120), 1},
        {"beyond the tile", Rect(400, 400, 500, 500), 4},
    };
    const Rect tile(0, 0, 240, 160);
    StoneWallFilter stoneWall;
    SnowDriftFilter snowDrift;
    const struct {
        const char* name;
        // The pipelines belong to the two filters above, which must outlive this table.
        RenderPipeline<uchar>* pipeline;
        ParameterMap parameters;
        // Snow Drift has another stage before its main one, hence index 1.
        std::size_t stage; // the main stage
    } effects[] = {
        {"Stone Wall", stoneWall.renderPipeline8(), test::effectDefaults<StoneWallFilter>(), 0},
        {"Snow Drift", snowDrift.renderPipeline8(), test::effectDefaults<SnowDriftFilter>(), 1},
    };
    for (const auto& effect : effects) {
        SCOPED_TRACE(effect.name);
        effect.pipeline->buildStages(effect.parameters);
        // Stages exist only once buildStages() has run, and the index must be valid before it is
        // used.
        ASSERT_GT(effect.pipeline->stages().size(), effect.stage);
        for (const Case& c : cases) {
            SCOPED_TRACE(c.name);
            RenderContext<uchar> context;
            context.imageBounds = context.wholeImageBounds = context.scaledImageBounds = context.outputRect =
                tile;
            // The selection is passed unclipped, so the stage itself has to cope with one that
            // reaches past the tile or misses it.
            context.maskRect = context.scaledMaskRect = c.selection;
            context.parameters = &effect.parameters;
            context.renderSlots = std::make_shared<RenderSlots>();
            context.output = std::make_shared<Image<uchar>>(PixelFormat::rgb(), tile);
            const RenderStageTaskList<uchar> tasks =
                effect.pipeline->stages()[effect.stage]->createTasks(c.count, context);
            // One counter for each pixel of the tile. A gap leaves a 0 and an overlap gives 2, so
            // all ones means the tasks cover it exactly once. The index y * 240 + x works because
            // the tile starts at (0, 0).
            std::vector<int> covered(static_cast<std::size_t>(tile.width() * tile.height()), 0);
            std::vector<std::int64_t> shares;
            // For the corner case this is 90 x 70, or 6300 pixels, which eight tasks share at
            // about 788 each.
            const Rect work = Rect::intersected(tile, c.selection);
            for (const auto& task : tasks) {
                const auto* part = dynamic_cast<const TileRenderStageTask<uchar>*>(task.get());
                ASSERT_NE(part, nullptr);
                const Rect r = part->outputView->bounds();
                for (int y = r.top; y < r.bottom; ++y)
                    for (int x = r.left; x < r.right; ++x)
                        ++covered[static_cast<std::size_t>(y * tile.width() + x)];
                const Rect inWork = Rect::intersected(r, work);
                if (!inWork.isEmpty())
                    shares.push_back(std::int64_t(inWork.width()) * inWork.height());
            }
            EXPECT_TRUE(std::all_of(covered.begin(), covered.end(), [](int n) { return n == 1; }));
            // With no selected pixels there are no shares, and the largest and smallest of an
            // empty list must not be read.
            if (work.isEmpty())
                continue;
            EXPECT_EQ(static_cast<int>(shares.size()), c.count);
            const auto most = *std::max_element(shares.begin(), shares.end());
            const auto least = *std::min_element(shares.begin(), shares.end());
            // Evenly means within a factor of two. In the middle case 9600 pixels over 15 tasks
            // average 640; shares of 900 and 450 would still pass, 900 and 400 would not.
            EXPECT_LE(most, 2 * least);
        }
    }
}

} // namespace
