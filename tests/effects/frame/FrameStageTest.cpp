/*
 * Checks how render stages cut a tile into tasks and how a pipeline cuts an area into tiles. The
 * stages are called directly with a context that holds just an output image, and no task is run:
 * the tests look at the views the tasks were given. The last test builds whole pipelines and
 * follows the tile edge through the tuning override, the memory-based size and a fixed size.
 */
#include "FrameProbeEffect.h"

#include "render/RenderTileSize.h"
#include "render/RenderTuning.h"

#include <gtest/gtest.h>

using namespace lustrane;
using namespace lustrane::test;

namespace {
// A setup task that only records that it ran.
template <class T> class CountingSetupTask : public RenderStageTask<T> {
public:
    CountingSetupTask(RenderStage<T>* stage, const RenderContext<T>* context)
        : RenderStageTask<T>(stage, context) {}
};
template <class T> class ProbeSetupStage : public SetupRenderStage<T, CountingSetupTask<T>> {
public:
    using SetupRenderStage<T, CountingSetupTask<T>>::SetupRenderStage;
};
template <class T> class ProbeStripStage : public StripRenderStage<T, ProbeTask<T>> {
public:
    using StripRenderStage<T, ProbeTask<T>>::StripRenderStage;
};
template <class T> class ProbeWholeStage : public WholeTileRenderStage<T, ProbeTask<T>> {
public:
    using WholeTileRenderStage<T, ProbeTask<T>>::WholeTileRenderStage;
};

// Leaves the input unset; createTasks needs the output alone, whose bounds are the tile to be cut.
template <class T> RenderContext<T> contextWithOutput(const Rect& tile) {
    RenderContext<T> context;
    context.output = std::make_shared<Image<T>>(PixelFormat::rgb(true), tile);
    return context;
}

Rect viewOf(const RenderStageTaskPtr<ushort>& task) {
    // The cast is unchecked, so this suits tasks from the tile stages. CountingSetupTask derives
    // from RenderStageTask directly and must not be passed here.
    return static_cast<TileRenderStageTask<ushort>&>(*task).outputView->bounds();
}
} // namespace

TEST(FrameStages, PartsPerWorkerThread) {
    ProbePipeline<ushort> pipeline(nullptr, TileMemory{});
    ProbeStage<ushort> stage(&pipeline);
    RenderContext<ushort> context = contextWithOutput<ushort>(Rect(0, 0, 1000, 1000));
    // The parts have equal areas. With 5 parts, four are 500 × 400 and the last is 1000 × 200,
    // each 200000 pixels; the odd part takes the full width of the last row. The order counts as
    // well, since tasks are compared by index.
    const struct {
        int count;
        RectList parts;
    } cases[] = {
        {1, {Rect(0, 0, 1000, 1000)}},
        {4,
         {Rect(0, 0, 500, 500), Rect(500, 0, 1000, 500), Rect(0, 500, 500, 1000),
          Rect(500, 500, 1000, 1000)}},
        {5,
         {Rect(0, 0, 500, 400), Rect(500, 0, 1000, 400), Rect(0, 400, 500, 800), Rect(500, 400, 1000, 800),
          Rect(0, 800, 1000, 1000)}},
    };
    for (const auto& c : cases) {
        const RenderStageTaskList<ushort> tasks = stage.createTasks(c.count, context);
        ASSERT_EQ(tasks.size(), c.parts.size()) << c.count;
        for (std::size_t i = 0; i < tasks.size(); ++i)
            EXPECT_EQ(viewOf(tasks[i]), c.parts[i]) << c.count << " " << i;
    }
    // A view's first sample is the tile's sample at the part's corner, in 16-bit samples.
    const RenderStageTaskList<ushort> four = stage.createTasks(4, context);
    const auto& last = static_cast<TileRenderStageTask<ushort>&>(*four[3]);
    EXPECT_EQ(last.outputView->data(), context.output->pixelPtr(500, 500));
    EXPECT_EQ(last.outputView->pixelStride, context.output->pixelStride);
    // The view points into the output's own samples, so what a task writes lands in the tile
    // without a copy, and the output has to outlive the tasks.
    EXPECT_FALSE(last.outputView->ownsData());

    // A corner tile smaller than the grid: every pixel in exactly one task, no empty views.
    RenderContext<ushort> corner = contextWithOutput<ushort>(Rect(4000, 0, 4001, 2));
    // The tile is 1 × 2 pixels but 8 parts are asked for. Two pixels in total and no empty view
    // leave room for one or two tasks.
    const RenderStageTaskList<ushort> few = stage.createTasks(8, corner);
    int pixels = 0;
    for (const auto& t : few) {
        EXPECT_FALSE(viewOf(t).isEmpty());
        pixels += viewOf(t).width() * viewOf(t).height();
    }
    EXPECT_EQ(pixels, 2);

    // Without an output there is no tile to cut, so the list is empty.
    RenderContext<ushort> none;
    EXPECT_TRUE(stage.createTasks(4, none).empty());

    // Starts as an unrelated rectangle, so the check shows that the stage overwrites it. The
    // result equals the output area, with no margin added.
    Rect input(1, 1, 1, 1);
    stage.inputRectForOutput(Rect(10, 20, 30, 40), Rect(), context, IntSize{}, input);
    EXPECT_EQ(input, Rect(10, 20, 30, 40));
    EXPECT_EQ(stage.progressWeight(context), 1.0);
}

TEST(FrameStages, SetupStripAndWholeTileStages) {
    ProbePipeline<ushort> pipeline(nullptr, TileMemory{});
    RenderContext<ushort> context = contextWithOutput<ushort>(Rect(0, 0, 40, 3));

    ProbeSetupStage<ushort> setup(&pipeline);
    // A set-up stage makes one task whatever the thread count, and further down it does so even
    // without an output.
    for (int count : {1, 8}) {
        const RenderStageTaskList<ushort> tasks = setup.createTasks(count, context);
        ASSERT_EQ(tasks.size(), 1u);
        EXPECT_EQ(tasks[0]->stage, &setup);
    }
    RenderContext<ushort> none;
    EXPECT_EQ(setup.createTasks(4, none).size(), 1u);
    Rect input(5, 5, 9, 9);
    setup.inputRectForOutput(Rect(0, 0, 40, 3), Rect(), context, IntSize{}, input);
    // Set-up asks for no input: the rectangle that came in is replaced by an empty one.
    EXPECT_EQ(input, Rect());
    EXPECT_EQ(setup.progressWeight(context), 0.5);

    // Strips keep their empty members: with more strips than rows the rest are empty.
    ProbeStripStage<ushort> strips(&pipeline);
    // Three rows cannot fill five strips, yet five tasks come back. Code that walks these tasks
    // must therefore accept empty views.
    const RenderStageTaskList<ushort> stripTasks = strips.createTasks(5, context);
    ASSERT_EQ(stripTasks.size(), 5u);
    int rows = 0;
    for (const auto& t : stripTasks) {
        if (!viewOf(t).isEmpty()) {
            EXPECT_EQ(viewOf(t).width(), 40);
            rows += viewOf(t).height();
        }
    }
    EXPECT_EQ(rows, 3);

    ProbeWholeStage<ushort> whole(&pipeline);
    const RenderStageTaskList<ushort> one = whole.createTasks(8, context);
    ASSERT_EQ(one.size(), 1u);
    EXPECT_EQ(viewOf(one[0]), Rect(0, 0, 40, 3));
}

TEST(FrameStages, PipelinesRebuildTheirStagesAndCutSquareTiles) {
    // Opened first, because the tile counts below assume an edge of 512.
    const RenderTuningScope tileEdge(512);
    StagedRenderPipeline<uchar, ProbeStage, ProbeStage> twoStages(nullptr);
    ParameterMap map;
    twoStages.buildStages(map);
    // The second call must replace the stage list; appending to it would give four stages.
    twoStages.buildStages(map);
    ASSERT_EQ(twoStages.stages().size(), 2u);
    EXPECT_EQ(twoStages.stages()[0]->pipeline, &twoStages);
    EXPECT_NE(twoStages.stages()[0], twoStages.stages()[1]);
    twoStages.setFinalRender(1);
    EXPECT_EQ(twoStages.stages().size(), 2u);

    // 1025 is two edges of 512 plus 1 and 514 is one edge plus 2, so 3 columns by 2 rows make 6
    // tiles. Where the cuts fall is left open: the checks cover the size limit, the total area and
    // the count.
    const RectList tiles = twoStages.tileRects(Rect(0, 0, 1025, 514), map);
    int pixels = 0;
    for (const Rect& t : tiles) {
        EXPECT_LE(t.width(), 512);
        EXPECT_LE(t.height(), 512);
        pixels += t.width() * t.height();
    }
    EXPECT_EQ(pixels, 1025 * 514);
    EXPECT_EQ(tiles.size(), 6u);
    EXPECT_TRUE(twoStages.tileRects(Rect(), map).empty());
    // An area smaller than one tile keeps its own corner and is not moved to a grid position.
    EXPECT_EQ(twoStages.tileRects(Rect(3, 4, 100, 90), map), RectList{Rect(3, 4, 100, 90)});

    // Sized by renderTileSize from the speed preference: never below 512, a multiple of 16,
    // and smaller for a larger reference memory.
    setTileEdgeOverride(0);
    ProbePipeline<uchar> brushed(nullptr, TileMemory{100, 0.3f});
    EXPECT_EQ(brushed.tileEdge(), preferredRenderTileSize(100, 0.3f));
    EXPECT_EQ(brushed.tileEdge() % 16, 0);
    EXPECT_GE(brushed.tileEdge(), 512);
    ProbePipeline<uchar> heavy(nullptr, TileMemory{400, 0.3f});
    // Less or equal, since both sizes may already sit at the lower limit of 512.
    EXPECT_LE(heavy.tileEdge(), brushed.tileEdge());
    // The same pipeline object now answers differently, so the override is looked up at each call
    // and not stored at construction.
    setTileEdgeOverride(100000);
    EXPECT_EQ(heavy.tileEdge(), 100000);
    // An effect that must see the whole area keeps its one tile.
    setTileEdgeOverride(40);
    // A fixed size wins even over an override of 40.
    EXPECT_EQ(ProbePipeline<uchar>(nullptr, TileMemory::fixed(100000)).tileEdge(), 100000);
}
