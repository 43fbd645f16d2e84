/*
 * Checks that data kept in a render's slots is shared by the stages and tiles of that render and
 * by nothing else. A set-up stage writes a Stamp at the first tile, a reader stage after it
 * records what its tasks find, and both report into one Sightings guarded by a mutex. The tests
 * run this pair through two renders in a row and through two passes at once over the same
 * pipeline. The order matters: the set-up task must have finished before a reader task looks for
 * the stamp.
 */
#include "render/RenderSlots.h"
#include "RenderTestSupport.h"
#include "render/final/FinalRender.h"

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <set>
#include <thread>

using namespace lustrane;
using namespace lustrane::test;

namespace {

struct Stamp {
    // The seed of the render that wrote the stamp, which tells one render's data from another's.
    int value = 0;
    // Stays at 1 when the set-up ran once in a fresh slot; a second write into kept data would
    // make it 2.
    int writes = 0;
};
struct Other {
    double value = 0.0;
};

TEST(RenderSlotsTest, TypesKeepTheirOwnValueUntilCleared) {
    RenderSlots set;
    EXPECT_TRUE(set.empty());
    EXPECT_EQ(set.find<Stamp>(), nullptr);

    Stamp& made = set.slot<Stamp>();
    EXPECT_EQ(made.value, 0); // value-initialised
    made.value = 5;
    // A second request must return the same object, not a new one, or the 5 stored above would be
    // lost.
    EXPECT_EQ(&set.slot<Stamp>(), &made);
    ASSERT_NE(set.find<Stamp>(), nullptr);
    EXPECT_EQ(set.find<Stamp>()->value, 5);
    EXPECT_EQ(set.find<Other>(), nullptr);

    set.slot<Other>().value = 2.5;
    set.clear<Stamp>();
    EXPECT_EQ(set.find<Stamp>(), nullptr);
    // Clearing one type leaves the others alone; clear() without a type empties the set.
    EXPECT_EQ(set.find<Other>()->value, 2.5);
    set.clear();
    EXPECT_TRUE(set.empty());
}

// What the main-stage tasks of a render saw.
struct Sightings {
    std::mutex mutex;
    std::multiset<int> stamps; // one per task; -1 when it found no stamp
    int setups = 0;
    int setupsFindingOldData = 0;
    int tasks = 0;
    int foreign = 0; // stamps that another render wrote
    // A null stamp is stored as -1 and does not count as foreign, so missing data and another
    // render's data show up separately.
    void add(const Stamp* s, int ownSeed) {
        std::lock_guard<std::mutex> guard(mutex);
        ++tasks;
        stamps.insert(s ? s->value : -1);
        if (s && s->value != ownSeed)
            ++foreign;
    }
};

// A set-up stage whose one task writes the seed parameter into the render's Stamp at the first
// tile, then a main stage whose tasks record the Stamp they find.
template <class T> class StampStage : public RenderStage<T> {
public:
    StampStage(RenderPipeline<T>* pipeline, Sightings* seen, std::function<void()> afterWrite = nullptr)
        : RenderStage<T>(pipeline), m_seen(seen), m_afterWrite(std::move(afterWrite)) {}

    class Task : public RenderStageTask<T> {
    public:
        using RenderStageTask<T>::RenderStageTask;
        void run() override {
            auto* stage = static_cast<StampStage*>(this->stage);
            // Later tiles skip the write, so their readers depend on the slot living on from tile
            // to tile.
            if (this->context->tileIndex == 0) {
                {
                    // This lock ends before m_afterWrite is called. That callback may block until
                    // another pass has written, and the other pass needs the same mutex to get
                    // there.
                    std::lock_guard<std::mutex> guard(stage->m_seen->mutex);
                    ++stage->m_seen->setups;
                    // This has to come before renderSlot, which creates the stamp and would make
                    // the search succeed each time.
                    if (this->template findRenderSlot<Stamp>())
                        ++stage->m_seen->setupsFindingOldData;
                }
                Stamp& s = this->template renderSlot<Stamp>();
                s.value = parameterInt(*this->context->parameters, kSeedKey);
                ++s.writes;
                if (stage->m_afterWrite)
                    stage->m_afterWrite();
            }
        }
    };
    RenderStageTaskList<T> createTasks(int, const RenderContext<T>& context) override {
        // One task whatever count is asked for, so the stamp has a single writer and needs no lock
        // of its own.
        return {std::make_shared<Task>(this, &context)};
    }

private:
    Sightings* m_seen;
    std::function<void()> m_afterWrite;
};

template <class T> class ReaderStage : public RenderStage<T> {
public:
    ReaderStage(RenderPipeline<T>* pipeline, Sightings* seen) : RenderStage<T>(pipeline), m_seen(seen) {}

    class Task : public TileRenderStageTask<T> {
    public:
        using TileRenderStageTask<T>::TileRenderStageTask;
        void run() override {
            // Searching instead of calling renderSlot keeps a missing stamp visible; renderSlot
            // would make an empty one.
            const Stamp* s = this->template findRenderSlot<Stamp>();
            // A stamp not written exactly once is passed on as null and so recorded as -1.
            static_cast<ReaderStage*>(this->stage)
                ->m_seen->add(s && s->writes == 1 ? s : nullptr,
                              parameterInt(*this->context->parameters, kSeedKey));
        }
    };
    RenderStageTaskList<T> createTasks(int count, const RenderContext<T>& context) override {
        return this->template makePartTasks<Task>(count, context);
    }

private:
    Sightings* m_seen;
};

struct SlotRender {
    std::shared_ptr<TestFilter> filter = std::make_shared<TestFilter>();
    BufferPtr input = makeNoiseBuffer<uchar>(Rect(0, 0, 70, 45), 3, 1);
    BufferPtr output = makeFilledBuffer<uchar>(Rect(0, 0, 70, 45), 3, 0);
    Sightings seen;

    SlotRender() {
        filter->pipeline8.tileSide = 16; // 5 × 3 tiles, the last ones ragged
        // The builder captures this, so a SlotRender must stay where it was constructed while its
        // filter is in use.
        filter->pipeline8.builder = [this](TestPipeline<uchar>& p, const ParameterMap&) {
            p.setStages({std::make_shared<StampStage<uchar>>(&p, &seen),
                         std::make_shared<ReaderStage<uchar>>(&p, &seen)});
        };
    }
    VTResult render(int seed) {
        ParameterMap parameters = newParameterMap();
        parameters.insert(kSeedKey, seed);
        return finalRender(makeBufferRequest(filter, input, output, true, parameters));
    }
};

TEST(RenderSlotsTest, SetUpDataReachesEveryMainTaskOfEveryTileAndDiesWithTheRender) {
    SlotRender r;
    ASSERT_EQ(r.render(11), kResultDone);
    const int tasksPerRender = r.seen.tasks;
    EXPECT_GE(tasksPerRender, 15); // at least one task for each tile
    // The number of tasks depends on how the tiles are divided, so it is taken from the run: each
    // task must have found the seed 11.
    EXPECT_EQ(r.seen.stamps.count(11), static_cast<std::size_t>(tasksPerRender));

    ASSERT_EQ(r.render(12), kResultDone);
    EXPECT_EQ(r.seen.setups, 2);
    EXPECT_EQ(r.seen.setupsFindingOldData, 0);
    // Sightings add up over both renders. As many 12s as there were 11s, and no -1, means the
    // second render saw its own stamp throughout.
    EXPECT_EQ(r.seen.stamps.count(12), static_cast<std::size_t>(tasksPerRender));
    EXPECT_EQ(r.seen.stamps.count(-1), 0u);
}

// Drives a built stage list over the tiles of area the way a preview pass does, the tasks of each
// stage on threads of their own, with a context of its own.
void drivePass(RenderPipeline<uchar>& pipeline, const Rect& area, int seed) {
    const PixelFormat format = PixelFormat::make(PixelFormat::kModeRGB, 3, false);
    ParameterMap parameters = newParameterMap();
    parameters.insert(kSeedKey, seed);
    RenderContext<uchar> context;
    // The context keeps a pointer, so the map has to outlive the loop over the tiles.
    context.parameters = &parameters;
    context.scaledImageBounds = area;
    context.outputRect = area;
    const RectList tiles = area.splitIntoTiles(16);
    context.tileCount = static_cast<int>(tiles.size());
    for (std::size_t i = 0; i < tiles.size(); ++i) {
        context.tileIndex = static_cast<int>(i);
        context.output = std::make_shared<Image<uchar>>(format, tiles[i]);
        for (const auto& stage : pipeline.stages()) {
            const RenderStageTaskList<uchar> tasks = stage->createTasks(4, context);
            std::vector<std::thread> threads;
            for (const auto& task : tasks)
                threads.emplace_back([task] { task->run(); });
            // Joining here is the barrier between stages: without it readers could run before the
            // stamp is written.
            for (std::thread& t : threads)
                t.join();
        }
    }
}

TEST(RenderSlotsTest, TwoPassesOfOnePipelineAtOnceSeeOnlyTheirOwnData) {
    TestFilter filter;
    Sightings seen;
    // Each pass's set-up task waits, after writing, until the other pass has written too, so the
    // main stages of both run while both stamps exist.
    std::mutex mutex;
    std::condition_variable written;
    int writers = 0;
    auto meet = [&] {
        std::unique_lock<std::mutex> lock(mutex);
        ++writers;
        written.notify_all();
        // The condition also covers a pass that arrives second, after the first notification. The
        // time limit lets a run with a single writer end and fail on the count below.
        written.wait_for(lock, std::chrono::seconds(10), [&] { return writers >= 2; });
    };
    filter.pipeline8.setStages({std::make_shared<StampStage<uchar>>(&filter.pipeline8, &seen, meet),
                                std::make_shared<ReaderStage<uchar>>(&filter.pipeline8, &seen)});
    const Rect area(0, 0, 50, 40);
    std::thread first([&] { drivePass(filter.pipeline8, area, 1); });
    std::thread second([&] { drivePass(filter.pipeline8, area, 2); });
    // With both threads joined, seen and writers can be read without their locks.
    first.join();
    second.join();

    EXPECT_EQ(writers, 2);
    EXPECT_EQ(seen.setups, 2);
    EXPECT_EQ(seen.setupsFindingOldData, 0);
    ASSERT_GT(seen.tasks, 0);
    EXPECT_EQ(seen.foreign, 0);
    // Both passes cover the same area with the same tiles, so each owns exactly half of the tasks.
    EXPECT_EQ(seen.stamps.count(1), static_cast<std::size_t>(seen.tasks / 2));
    EXPECT_EQ(seen.stamps.count(2), static_cast<std::size_t>(seen.tasks / 2));
}

} // namespace
