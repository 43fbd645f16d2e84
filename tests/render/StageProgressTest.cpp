/*
 * Feeds hand-made tasks to updateStageProgress and checks the delegate, the abort flag and the
 * whole-image progress afterwards. A StageFixture holds what one tick needs: sinks with preset
 * fractions take the place of running tasks, and the range carries their result into the progress.
 * Tests add tasks first, then tick, then read what the delegate recorded.
 */
#include "RenderTestSupport.h"
#include "image/ProgressRange.h"
#include "render/FinalRenderingAbort.h"
#include "render/FinalRenderingProgress.h"
#include "render/RenderStageTaskProgress.h"
#include "render/final/StageProgressUpdate.h"

#include <gtest/gtest.h>

#include <stdexcept>

namespace lustrane::test {
namespace {

RectList oneTile() {
    RectList tiles;
    tiles.push_back(Rect(0, 0, 10, 10));
    return tiles;
}

// A stage's range passed through the whole-image progress.
struct StageFixture {
    // Must stay declared before range, whose initialiser takes its address.
    FinalRenderingProgress progress{oneTile()};
    std::shared_ptr<ProgressRange> range = std::make_shared<ProgressRange>(&progress, 0.0, 1.0);
    RenderStageTaskList<uchar> tasks;
    FinalRenderingAbort abort;

    void addTask(double fraction) {
        auto task = std::make_shared<RenderStageTask<uchar>>(nullptr, nullptr);
        auto sink = std::make_shared<RenderStageTaskProgress>();
        sink->update(fraction);
        task->setProgressSink(sink);
        tasks.push_back(task);
    }
    void tick(ProgressAbortDelegate* delegate) {
        updateStageProgress<uchar>(abort, delegate, &tasks, range.get(), &progress);
    }
};

TEST(StageProgressTest, ReportsTheSlowestTask) {
    StageFixture f;
    for (double v : {0.2, 0.9, 0.5})
        f.addTask(v);
    RecordingDelegate delegate;
    f.tick(&delegate);
    ASSERT_EQ(delegate.progress.size(), 1u);
    EXPECT_DOUBLE_EQ(delegate.progress[0], 0.2);
}

TEST(StageProgressTest, SilentTasksReportZeroAndNoTasksTheRangeEnd) {
    StageFixture silent;
    silent.tasks.push_back(std::make_shared<RenderStageTask<uchar>>(nullptr, nullptr)); // no sink
    silent.addTask(0.0);
    RecordingDelegate d1;
    silent.tick(&d1);
    EXPECT_DOUBLE_EQ(d1.progress.at(0), 0.0);

    StageFixture none;
    // Ending the range at 0.5 tells the range's end apart from the whole's: a stage without tasks
    // counts as finished, so 0.5 is expected, not 1.0.
    none.range = std::make_shared<ProgressRange>(&none.progress, 0.0, 0.5);
    RecordingDelegate d2;
    none.tick(&d2);
    EXPECT_DOUBLE_EQ(d2.progress.at(0), 0.5);
}

TEST(StageProgressTest, DelegateAbortSetsTheFlagAndThenNothingIsReported) {
    StageFixture f;
    f.addTask(0.3);
    RecordingDelegate delegate;
    delegate.abortWhen = [](int) { return true; };
    f.tick(&delegate);
    EXPECT_TRUE(f.abort.isAborted());
    EXPECT_THROW(f.abort.checkAbort(), RenderAbortException);
    EXPECT_EQ(delegate.progress.size(), 1u);
    f.tick(&delegate);
    EXPECT_EQ(delegate.progress.size(), 1u);
    EXPECT_EQ(delegate.abortCalls, 1);
    // Constructing another instance clears the flag that f.abort reads, so the flag is shared
    // between instances.
    FinalRenderingAbort fresh; // the next render starts clear
    EXPECT_FALSE(f.abort.isAborted());
}

class ThrowingDelegate : public RecordingDelegate {
public:
    void setProgress(double) override { throw std::runtime_error("gone"); }
};

TEST(StageProgressTest, AnExceptionInTheTickBecomesAnAbort) {
    StageFixture f;
    f.addTask(0.3);
    ThrowingDelegate delegate;
    // The exception has to stop inside the tick; the abort flag is the only trace of it checked
    // here.
    EXPECT_NO_THROW(f.tick(&delegate));
    EXPECT_TRUE(f.abort.isAborted());
    FinalRenderingAbort fresh;
}

TEST(StageProgressTest, WithoutDelegateProgressIsStillFolded) {
    StageFixture f;
    f.addTask(0.4);
    f.tick(nullptr);
    // The value counts in thousandths here: 0.4 of a 0 to 1 range over the single tile gives 400.
    EXPECT_EQ(f.progress.value(), 400);
    EXPECT_FALSE(f.abort.isAborted());
}

} // namespace
} // namespace lustrane::test
