/*
 * Runs real final renders with probe effects to check that data shared by the tiles of one render
 * is built once and is ready before a tile task looks for it. A set-up stage owns the build and a
 * tile stage looks the result up, and both leave counts in file-wide records. Each test renders
 * once multithreaded and once not, clearing its record before each pass, and judges the counts
 * after finalRender returns. The second probe also records the address of the settings object, to
 * show that the build and the tiles use the same one.
 */
#include "EffectRenderTestSupport.h"
#include "FrameProbeEffect.h"

#include "effects/EffectFilters.h"
#include "effects/brickwall/BrickWallFilter.h"
#include "effects/frame/SharedDataSetupStage.h"
#include "filter/EffectFilterFactory.h"
#include "filter/FilterFactory.h"
#include "filter/ParameterKeys.h"
#include "image/ParallelParts.h"
#include "image/VTImageBuffer.h"
#include "render/final/FinalRender.h"
#include "render/final/RenderRequest.h"

#include <QThread>
#include <QThreadPool>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <set>

using namespace lustrane;
using namespace lustrane::test;

namespace {

// What the probe's build saw: the threads its parallel loop ran on, how often it built, and
// whether a tile task ever found the data missing.
struct BuildRecord {
    // Guards threads and builds. The two tile counters are atomic instead, so tile tasks can bump
    // them without taking this lock.
    std::mutex mutex;
    std::condition_variable joined;
    std::set<QThread*> threads;
    int builds = 0;
    std::atomic<int> tileTasks{0};
    std::atomic<int> tileTasksBeforeBuild{0};

    // Runs before each render; without it the second pass would start from the first pass's build
    // count and report 2.
    void reset() {
        std::lock_guard<std::mutex> lock(mutex);
        threads.clear();
        builds = 0;
        tileTasks = 0;
        tileTasksBeforeBuild = 0;
    }
};
BuildRecord record;

// Data every tile task reads, built once per render by a parallel loop.
template <class T> struct ProbeShared : ProbeReadiness {
    struct Settings {
        int parts = 8;
    };
    static Settings readSettings(const RenderContext<T>&) { return Settings{}; }
    // The build reads no pixels, so it asks for an empty input area.
    static Rect inputRect(const RenderContext<T>&, const Settings&) { return Rect(); }
    void build(const RenderContext<T>&, const Settings& settings, ProgressUpdateSink*) {
        // Held for the whole build, parallel loop included. A second caller waits here, then finds
        // ready set and returns without counting another build.
        std::lock_guard<std::mutex> guard(mutex);
        if (ready)
            return;
        {
            // Released again before the loop starts, because every part takes record.mutex too.
            // Holding it across the loop would block parts on other threads while this thread
            // waited for them.
            std::lock_guard<std::mutex> lock(record.mutex);
            ++record.builds;
        }
        ParallelParts::forEachPart(
            Rect(0, 0, settings.parts, 1),
            [](const Rect& part) {
                // Parts may run at the same time, so the insert needs the lock. The set keeps one
                // entry per thread however many parts that thread runs.
                std::unique_lock<std::mutex> lock(record.mutex);
                record.threads.insert(QThread::currentThread());
                record.joined.notify_all();
                (void)part;
            },
            settings.parts);
        // Set as the last step and still under the guard, so a caller that was waiting sees either
        // no data or finished data.
        ready = true;
    }
};

template <class T> class ProbeSharedTask : public EffectRenderStageTask<T> {
public:
    using EffectRenderStageTask<T>::EffectRenderStageTask;
    void run() override {
        // Counted before the lookup, so a task that finds no data still shows up in the total. A
        // missing slot and a slot that is not ready count alike as too early.
        ++record.tileTasks;
        const ProbeShared<T>* shared = this->template findRenderSlot<ProbeShared<T>>();
        if (!shared || !shared->isReady())
            ++record.tileTasksBeforeBuild;
    }
};

template <class T> using ProbeSharedSetup = SharedDataSetupStage<T, ProbeShared<T>>;
template <class T> using ProbeSharedMain = EffectRenderStage<T, ProbeSharedTask<T>>;
// The set-up stage is listed ahead of the tile stage; that order is what the test relies on.
template <class T> using ProbeSharedPipeline = StagedRenderPipeline<T, ProbeSharedSetup, ProbeSharedMain>;

constexpr std::int32_t kFrameSharedSetupProbeCode = fourCC("lubW");

std::shared_ptr<Filter> makeProbeShared() {
    return std::make_shared<ProbeFilterWith<ProbeSharedPipeline>>(TileMemory::fixed(64));
}

} // namespace

// Data that the tiles share is built by the set-up stage, once per render and before any tile task.
TEST(FrameSharedSetup, BuildsOnceBeforeAnyTileTask) {
    if (QThreadPool::globalInstance()->maxThreadCount() < 2)
        GTEST_SKIP() << "one pool thread";
    registerEffectFilters();
    // The probe stands in for Brick Wall until the test ends.
    const RestoreEffect<BrickWallFilter> restore;
    registerEffectFilter(kFrameSharedSetupProbeCode, &makeProbeShared);
    const std::shared_ptr<Filter> filter = createFilter(0);
    ParameterMap parameters;
    // The filter itself is created with 0; this parameter is what selects the probe's code for the
    // render.
    parameters.insert(keys::FilterMode, kFrameSharedSetupProbeCode);
    // 200 / 64 is a little over 3 and 150 / 64 a little over 2, so the partly filled edge tiles
    // bring the grid to 4 by 3, or 12 tiles.
    const Rect bounds(0, 0, 200, 150); // 4 × 3 tiles of 64
    for (const bool multithreaded : {true, false}) {
        record.reset();
        auto input = std::make_shared<VTImageBuffer>(bounds, 1, 3);
        auto output = std::make_shared<VTImageBuffer>(bounds, 1, 3);
        const RenderRequest request(nullptr, nullptr, filter, 1.0, multithreaded, parameters, false, false,
                                    PixelFormat::rgb(), bounds, bounds, bounds, 0, 0, input, output, nullptr,
                                    nullptr);
        // An assertion, since the counts below mean nothing after a render that failed.
        ASSERT_EQ(finalRender(request), kResultDone);
        EXPECT_EQ(record.builds, 1) << multithreaded;
        // A lower bound, because a stage may cut one tile into several tasks.
        EXPECT_GE(record.tileTasks.load(), 12) << multithreaded;
        EXPECT_EQ(record.tileTasksBeforeBuild.load(), 0) << multithreaded;
    }
}

namespace {

// Settings read through the render's settings slot: the build and every tile task see the one
// value read once per render.
struct SlotRecord {
    std::atomic<int> reads{0};
    // Address of the settings the build was given. It is compared but not followed, so a plain
    // void pointer is enough.
    std::atomic<const void*> built{nullptr};
    std::atomic<int> tileTasks{0};
    std::atomic<int> otherSettings{0};
};
SlotRecord slotRecord;

struct SlotProbeSettings {
    int number = 0;
    template <class T> static SlotProbeSettings read(const RenderContext<T>&) {
        // Each read returns the next number and leaves its mark in reads, so a second read within
        // one render is visible as a count of 2.
        return SlotProbeSettings{++slotRecord.reads};
    }
};

template <class T> struct SlotProbeShared : ProbeReadiness {
    using Settings = SlotProbeSettings;
    static Rect inputRect(const RenderContext<T>&, const Settings&) { return Rect(); }
    void build(const RenderContext<T>&, const Settings& settings, ProgressUpdateSink*) {
        std::lock_guard<std::mutex> guard(mutex);
        // Stored before ready is set. Tile tasks compare against this address, so it has to be in
        // place when they start.
        slotRecord.built = &settings;
        ready = true;
    }
};

template <class T> class SlotProbeTask : public EffectRenderStageTask<T> {
public:
    using EffectRenderStageTask<T>::EffectRenderStageTask;
    void run() override {
        ++slotRecord.tileTasks;
        // Compares addresses, not contents: a separate copy with an equal number would still count
        // as other settings.
        if (&renderSettings<SlotProbeSettings>(this->renderContext()) != slotRecord.built.load())
            ++slotRecord.otherSettings;
    }
};

template <class T> using SlotProbeSetup = SharedDataSetupStage<T, SlotProbeShared<T>>;
template <class T> using SlotProbeMain = SettingsRenderStage<T, SlotProbeTask<T>, SlotProbeSettings>;
template <class T> using SlotProbePipeline = StagedRenderPipeline<T, SlotProbeSetup, SlotProbeMain>;

std::shared_ptr<Filter> makeSlotProbe() {
    return std::make_shared<ProbeFilterWith<SlotProbePipeline>>(TileMemory::fixed(64));
}

} // namespace

TEST(FrameSharedSetup, BuildAndTilesShareTheRendersSettingsSlot) {
    registerEffectFilters();
    const RestoreEffect<BrickWallFilter> restore;
    registerEffectFilter(kFrameSharedSetupProbeCode,
                         &makeSlotProbe); // in Brick Wall's place, as the probe above
    const std::shared_ptr<Filter> filter = createFilter(0);
    ParameterMap parameters;
    parameters.insert(keys::FilterMode, kFrameSharedSetupProbeCode);
    const Rect bounds(0, 0, 200, 150); // 4 × 3 tiles of 64
    for (const bool multithreaded : {true, false}) {
        slotRecord.reads = 0;
        // Back to null, so that a second pass without a build fails the check below and does not
        // pass on the first pass's address.
        slotRecord.built = nullptr;
        slotRecord.tileTasks = 0;
        slotRecord.otherSettings = 0;
        auto input = std::make_shared<VTImageBuffer>(bounds, 1, 3);
        auto output = std::make_shared<VTImageBuffer>(bounds, 1, 3);
        const RenderRequest request(nullptr, nullptr, filter, 1.0, multithreaded, parameters, false, false,
                                    PixelFormat::rgb(), bounds, bounds, bounds, 0, 0, input, output, nullptr,
                                    nullptr);
        ASSERT_EQ(finalRender(request), kResultDone);
        // One read serves the build and at least 12 tile tasks together.
        EXPECT_EQ(slotRecord.reads.load(), 1) << multithreaded;
        EXPECT_NE(slotRecord.built.load(), nullptr) << multithreaded;
        EXPECT_GE(slotRecord.tileTasks.load(), 12) << multithreaded;
        EXPECT_EQ(slotRecord.otherSettings.load(), 0) << multithreaded;
    }
}
