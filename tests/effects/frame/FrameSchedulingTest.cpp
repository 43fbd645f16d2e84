// The frame's scheduling: the tasks one stage runs side by side for a tile never share a value of
// the render that one of them makes. Were one to make it (build the data every tile reads, under a
// lock) while the others take it, the others would wait inside pool threads, and the parallel
// loops of the build would find no idle thread. The check follows which task takes which value,
// not how long anything takes, so it holds on a loaded machine and on one core alike.

#include "EffectRenderTestSupport.h"
#include "FrameProbeEffect.h"
#include "tests/effects/sweep/EffectSweep.h"

#include "effects/frame/SharedDataSetupStage.h"
#include "filter/EffectFilterFactory.h"
#include "filter/FilterFactory.h"
#include "filter/ParameterKeys.h"
#include "image/VTImageBuffer.h"
#include "render/RenderSlotWatch.h"
#include "render/RenderTuning.h"
#include "render/final/FinalRender.h"
#include "render/final/RenderRequest.h"

#include <gtest/gtest.h>

#include <map>
#include <mutex>
#include <set>
#include <string>
#include <tuple>
#include <vector>

using namespace lustrane;
using namespace lustrane::test;

namespace {

// Per batch of tasks (one stage, one tile, one render), who made and who took each value.
class SharedTakeWatch : public RenderSlotWatch {
public:
    SharedTakeWatch() { RenderSlotWatch::install(this); }
    ~SharedTakeWatch() override { RenderSlotWatch::install(nullptr); }

    void taken(const RenderSlots& set, std::type_index type, bool made, const RunningTaskMark& by) override {
        // The driving thread makes and clears values between batches, as the frame means it to.
        if (!by.task)
            return;
        std::lock_guard<std::mutex> lock(m_mutex);
        Takes& takes = m_batches[Batch{&set, by.stage, by.tile}][type];
        (made ? takes.makers : takes.takers).insert(by.task);
    }

    // The values that one task of a batch made and another task of the same batch took.
    std::vector<std::string> sharedWithinABatch() const {
        std::lock_guard<std::mutex> lock(m_mutex);
        std::vector<std::string> found;
        for (const auto& batch : m_batches)
            for (const auto& [type, takes] : batch.second)
                for (const void* taker : takes.takers)
                    if (!takes.makers.empty() && !takes.makers.count(taker)) {
                        found.push_back(std::string(type.name()) + " at tile " +
                                        std::to_string(std::get<2>(batch.first)));
                        break;
                    }
        return found;
    }

    int batches() const {
        std::lock_guard<std::mutex> lock(m_mutex);
        return static_cast<int>(m_batches.size());
    }

private:
    using Batch = std::tuple<const RenderSlots*, const void*, int>;
    struct Takes {
        std::set<const void*> makers;
        std::set<const void*> takers;
    };
    mutable std::mutex m_mutex;
    std::map<Batch, std::map<std::type_index, Takes>> m_batches;
};

// A render over bounds in tiles of tileEdge with tasks tasks per stage.
template <class T>
VTResult renderOnce(const std::shared_ptr<Filter>& filter, const ParameterMap& parameters, const Rect& bounds,
                    int tileEdge, int tasks, bool multithreaded) {
    const RenderTuningScope tuning(tileEdge, tasks);
    const std::shared_ptr<VTImageBuffer> input = rampPicture<T>(bounds, 4);
    auto output = std::make_shared<VTImageBuffer>(bounds, static_cast<int>(sizeof(T)), 4);
    output->copyRectFrom(bounds, *input);
    const RenderRequest request(nullptr, nullptr, filter, 1.0, multithreaded, parameters, false, false,
                                PixelFormat::rgb(true), bounds, bounds, bounds, 0, 0, input, output, nullptr,
                                nullptr);
    return finalRender(request);
}

// The data every tile reads, with a build that is locked and done once.
template <class T> struct SharedCells : ProbeReadiness {
    struct Settings {};
    static Settings readSettings(const RenderContext<T>&) { return Settings{}; }
    static Rect inputRect(const RenderContext<T>&, const Settings&) { return Rect(); }
    void build(const RenderContext<T>&, const Settings&, ProgressUpdateSink*) {
        std::lock_guard<std::mutex> guard(mutex);
        if (!ready)
            cells.assign(64, 1);
        ready = true;
    }
    std::vector<int> cells;
};

// Reads the shared data, built by whichever caller comes first: by the set-up stage when there is
// one, else by the first tile task, while the tile's other tasks wait on the lock.
template <class T> class CellsTask : public EffectRenderStageTask<T> {
public:
    using EffectRenderStageTask<T>::EffectRenderStageTask;
    void run() override { this->template renderSlot<SharedCells<T>>().build(*this->context, {}, nullptr); }
};

template <class T> using CellsMain = EffectRenderStage<T, CellsTask<T>>;
template <class T> using CellsSetup = SharedDataSetupStage<T, SharedCells<T>>;
template <class T> using BuiltInATile = StagedRenderPipeline<T, CellsMain>;
template <class T> using BuiltBeforeTheTiles = StagedRenderPipeline<T, CellsSetup, CellsMain>;

const Rect kProbeBounds(0, 0, 96, 64);

// The probes stand in for Brick Wall while they render.
std::vector<std::string> sharedTakesOf(EffectFilterCreator probe, int tasks) {
    registerEffectFilters();
    const RestoreEffect<BrickWallFilter> restore;
    registerEffectFilter(BrickWallFilter::kCode, probe);
    ParameterMap parameters;
    parameters.insert(keys::FilterMode, BrickWallFilter::kCode);
    SharedTakeWatch watch;
    EXPECT_EQ(renderOnce<uchar>(createFilter(0), parameters, kProbeBounds, 32, tasks, tasks > 1),
              kResultDone);
    EXPECT_GE(watch.batches(), 1);
    return watch.sharedWithinABatch();
}

} // namespace

// The old way, one tile task building what the others wait for, is found however many tasks a stage
// runs and however many cores run them: the tile's other tasks take what it made.
TEST(FrameScheduling, FindsTileTasksWaitingOnDataAnotherTileTaskBuilds) {
    const EffectFilterCreator builtInATile = [] {
        return std::shared_ptr<Filter>(
            std::make_shared<ProbeFilterWith<BuiltInATile>>(TileMemory::fixed(32)));
    };
    const EffectFilterCreator builtBefore = [] {
        return std::shared_ptr<Filter>(
            std::make_shared<ProbeFilterWith<BuiltBeforeTheTiles>>(TileMemory::fixed(32)));
    };
    for (const int tasks : {2, 4, 8}) {
        SCOPED_TRACE(testing::Message() << tasks << " tasks");
        EXPECT_FALSE(sharedTakesOf(builtInATile, tasks).empty());
        EXPECT_TRUE(sharedTakesOf(builtBefore, tasks).empty());
    }
    // On one thread a stage runs one task a tile, and nothing can wait.
    EXPECT_TRUE(sharedTakesOf(builtInATile, 1).empty());
}

// Every rendering effect, over several tiles with several tasks each, at both depths.
TEST(FrameScheduling, NoEffectsTileTasksShareDataOneOfThemMakes) {
    const Rect bounds(0, 0, 72, 52);
    // Every effect's own filter, whatever test ran before.
    registerEffectFilters();
    registerEffectFilter(BrickWallFilter::kCode,
                         []() -> std::shared_ptr<Filter> { return std::make_shared<BrickWallFilter>(); });
    int watched = 0; // batches whose tasks took a value of the render
    for (const EffectIdentity& effect : renderingEffects()) {
        SCOPED_TRACE(effect.displayName);
        const SweepSetting setting = sweepSetting(effect.code);
        const PinnedPreferences preferences(setting.preferences);
        const ParameterMap parameters = sweepParameters(setting).front();
        for (const int depth : {8, 16}) {
            SharedTakeWatch watch;
            const VTResult result = depth == 8
                                        ? renderOnce<uchar>(umbrella(), parameters, bounds, 24, 4, true)
                                        : renderOnce<ushort>(umbrella(), parameters, bounds, 24, 4, true);
            ASSERT_EQ(result, kResultDone) << depth << " bits";
            watched += watch.batches();
            const std::vector<std::string> shared = watch.sharedWithinABatch();
            EXPECT_TRUE(shared.empty()) << depth << " bits: " << (shared.empty() ? "" : shared.front());
        }
    }
    // Most effects' tasks read what a set-up stage or createTasks left, so the watch saw them.
    EXPECT_GT(watched, 0);
}
