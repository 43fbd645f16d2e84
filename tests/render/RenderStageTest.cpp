/*
 * Checks how a stage divides its output among tasks and what a stage does by default. FillStage
 * asks makePartTasks for tasks, each holding a view of one part of the shared output, and
 * ProcessTask runs them one after another. Each task writes a value taken from its own part, so
 * the finished image shows who wrote where.
 */
#include "render/RenderStage.h"
#include "render/ProcessTask.h"

#include <gtest/gtest.h>

#include <cstdint>

namespace lustrane {
namespace {

class FillStage : public RenderStage<ushort> {
public:
    class Task : public TileRenderStageTask<ushort> {
    public:
        using TileRenderStageTask<ushort>::TileRenderStageTask;
        void run() override {
            // The left edge serves as the task's signature; it is the same for parts that lie
            // above one another.
            outputView->fillRect(static_cast<ushort>(outputView->bounds().left), outputView->bounds());
        }
    };
    RenderStageTaskList<ushort> createTasks(int count, const RenderContext<ushort>& context) override {
        return makePartTasks<Task>(count, context);
    }
};

TEST(RenderStageTest, TasksViewDisjointPartsOfTheOutput) {
    RenderContext<ushort> context;
    // 37 × 31 divides evenly by none of the counts above 1, and the origin away from zero exposes
    // a mix-up of image and view coordinates.
    context.output = std::make_shared<Image<ushort>>(PixelFormat::rgb(), Rect(100, 50, 137, 81));
    FillStage stage;
    for (int count : {1, 3, 8, 64}) {
        const auto tasks = stage.createTasks(count, context);
        ASSERT_FALSE(tasks.empty());
        // The count is an upper limit: fewer tasks may come back, but no empty part may.
        ASSERT_LE(tasks.size(), static_cast<std::size_t>(count));
        if (count == 1) {
            auto* only = static_cast<FillStage::Task*>(tasks[0].get());
            EXPECT_EQ(only->outputView->bounds(), context.output->bounds());
        }
        std::int64_t area = 0;
        for (const auto& task : tasks) {
            auto* t = static_cast<FillStage::Task*>(task.get());
            const Rect b = t->outputView->bounds();
            EXPECT_FALSE(b.isEmpty());
            EXPECT_TRUE(b.isInside(context.output->bounds()));
            EXPECT_FALSE(t->outputView->ownsData());
            // Equal addresses prove that the view writes straight into the output, with no copy to
            // bring back.
            EXPECT_EQ(t->outputView->pixelPtr(b.left, b.top), context.output->pixelPtr(b.left, b.top));
            EXPECT_EQ(t->stage, &stage);
            EXPECT_EQ(t->context, &context);
            area += std::int64_t(b.width()) * b.height();
            EXPECT_EQ(ProcessTask<ushort>()(task), kResultDone);
        }
        // The areas must add up to 1147 pixels. Together with the search below, which finds a part
        // for each pixel, this rules out overlaps.
        EXPECT_EQ(area, 37 * 31);
        // Every pixel was written by the task whose part holds it.
        for (int y = 50; y < 81; ++y)
            for (int x = 100; x < 137; ++x) {
                bool found = false;
                for (const auto& task : tasks) {
                    const Rect b = static_cast<FillStage::Task*>(task.get())->outputView->bounds();
                    if (b.contains({x, y})) {
                        EXPECT_EQ(context.output->pixelPtr(x, y)[2], b.left);
                        found = true;
                    }
                }
                EXPECT_TRUE(found);
            }
    }
}

TEST(RenderStageTest, DefaultsAskForNothingAndWeighOne) {
    RenderContext<ushort> context;
    context.output = std::make_shared<Image<ushort>>(PixelFormat::rgb(), Rect(0, 0, 4, 4));
    FillStage stage;
    Rect input;
    stage.inputRectForOutput(Rect(0, 0, 4, 4), Rect(0, 0, 4, 4), context, {4, 4}, input);
    EXPECT_TRUE(input.isEmpty());
    EXPECT_EQ(stage.extraInputRect(PixelFormat::rgb(), context), nullptr);
    EXPECT_DOUBLE_EQ(stage.progressWeight(context), 1.0);
    RenderContext<ushort> noOutput;
    // With no output there is nothing to divide, which gives an empty list and no error.
    EXPECT_TRUE(stage.createTasks(4, noOutput).empty());
}

} // namespace
} // namespace lustrane
