/*
 * Checks how a reflection map is prepared once per render and handed to the tasks that shade with
 * it. A set-up stage obtains the map from the pipeline's store, and the main-stage tasks then take
 * it from their render context. The store outlives the render and keeps the latest map, so an
 * unchanged value and pixel layout need no new load. The tests run renders through a probe filter,
 * count folder requests as loads, and compare the maps the tasks recorded with the one the store
 * keeps.
 */
#include "effects/frame/EffectRenderStage.h"
#include "effects/frame/EffectRenderStageTask.h"
#include "effects/frame/ReflectionMapStore.h"
#include "effects/frame/SetupReflectionMapRenderStage.h"
#include "filter/Filter.h"
#include "filter/values/FourCC.h"
#include "image/VTImageBuffer.h"
#include "render/final/FinalRender.h"
#include "render/final/RenderRequest.h"
#include "renderkit/reflection/ReflectionMapServices.h"

#include <QDir>
#include <QImage>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <set>

using namespace lustrane;

namespace {

// Two different keys, so that a filter reading one can be given parameters that hold a map under
// the other.
constexpr std::int32_t kChromeMap = fourCC("CHrm");
constexpr std::int32_t kPlateMap = fourCC("MErm");

// What the main-stage tasks of the renders saw.
struct Sightings {
    // Tasks on several threads add to the list at the same time.
    std::mutex mutex;
    std::vector<PreparedReflectionMapPtr> maps; // one per task
    void add(PreparedReflectionMapPtr map) {
        std::lock_guard<std::mutex> guard(mutex);
        maps.push_back(std::move(map));
    }
    // Compares maps by address, not content: two equal maps prepared separately count as two.
    std::set<const ReflectionMapCache*> distinct() {
        std::lock_guard<std::mutex> guard(mutex);
        std::set<const ReflectionMapCache*> seen;
        for (const auto& m : maps)
            seen.insert(m.get());
        return seen;
    }
};

// Declared ahead because the task's run needs the pipeline while the pipeline's stages need the
// task. The body of run therefore follows the pipeline's definition.
template <class T> class MapProbePipeline;

// A main stage whose tasks record the map they would shade with and write their tile's first
// level-0 sample, so the render's pixels depend on the map.
template <class T> class MapProbeTask : public EffectRenderStageTask<T> {
public:
    using EffectRenderStageTask<T>::EffectRenderStageTask;
    void run() override;
};
template <class T> class MapProbeStage : public EffectRenderStage<T, MapProbeTask<T>> {
public:
    using EffectRenderStage<T, MapProbeTask<T>>::EffectRenderStage;
};

// Set-up stage and main stage over square tiles of a given edge.
template <class T> class MapProbePipeline : public RenderPipeline<T> {
public:
    MapProbePipeline(Filter* filter, std::int32_t key) : RenderPipeline<T>(filter), store(key) {}

    void buildStages(const ParameterMap&) override {
        // Without this a second call would append another pair of stages to the first.
        this->m_stages.clear();
        // The set-up stage has to come first, since the main stage's tasks expect to find the map
        // in their context.
        this->m_stages.push_back(std::make_shared<SetupReflectionMapRenderStage<T>>(this, store));
        this->m_stages.push_back(std::make_shared<MapProbeStage<T>>(this));
    }
    RectList tileRects(const Rect& area, const ParameterMap&) override {
        return area.splitIntoTiles(tileEdge);
    }

    // Held by the pipeline and not by a stage, so the kept map survives the rebuilding of the
    // stages.
    ReflectionMapStore store;
    Sightings seen;
    // The default exceeds the 90 × 70 test picture, which gives a single tile.
    int tileEdge = 1000;
    std::function<void()> duringFirstTile; // run by one task of the first tile
    // Never set back, so the hook runs at most once in the life of a pipeline.
    std::atomic<bool> ran{false};
};

template <class T> void MapProbeTask<T>::run() {
    // The cast holds because this stage is created in MapProbePipeline's buildStages with that
    // pipeline as its owner.
    auto* pipeline = static_cast<MapProbePipeline<T>*>(this->stage->pipeline);
    // Taken from the context and not from the store, whose kept map may be replaced while this
    // render is still running.
    const PreparedReflectionMapPtr map = renderReflectionMap(this->renderContext(), pipeline->store.key());
    pipeline->seen.add(map);
    // The exchange comes last, so a task claims the one run only if it is in the first tile and a
    // hook is set. Several tasks may share that tile; the atomic exchange lets one of them
    // through.
    if (this->renderContext().tileIndex == 0 && pipeline->duringFirstTile && !pipeline->ran.exchange(true))
        pipeline->duringFirstTile();
    // The level's bounds need not start at 0, so its first sample is addressed through them. A map
    // without levels gives 0, which lets the tests see its absence in the picture.
    const T value = map->levelCount > 0 ? static_cast<T>(*map->levels[0]->pixelPtr(
                                              map->levels[0]->bounds().left, map->levels[0]->bounds().top))
                                        : T(0);
    this->outputView->fillRect(value, this->outputView->bounds());
}

class MapProbeFilter : public Filter {
public:
    explicit MapProbeFilter(std::int32_t key) : pipeline8(this, key), pipeline16(this, key) {}

    int outputLayerMode(int, const ParameterMap&) const override { return 1; }
    QByteArray pluginIdentifier() const override { return QByteArray(); }
    void defineParameters() override {}
    QString shortName() const override { return QStringLiteral("MapProbe"); }
    RenderPipeline<uchar>* renderPipeline8() override { return &pipeline8; }
    RenderPipeline<ushort>* renderPipeline16() override { return &pipeline16; }
    QStringList legacySettingsFolders(const QString&) const override { return QStringList(); }
    int effectCount() const override { return 1; }

    // One pipeline per sample depth, each with its own store under the same key.
    MapProbePipeline<uchar> pipeline8;
    MapProbePipeline<ushort> pipeline16;
};

// Builds the parameter text for a map in the user folder. Mode 1 asks for a map; the tests pass
// mode 0 for none.
QString frameReflectionMapStageMapText(const QString& file, double blur = 0, double strength = 50,
                                       int mode = 1) {
    ReflectionMapValue v;
    v.mode = mode;
    v.factory = false;
    v.strength = strength;
    v.blur = blur;
    v.fileName = file;
    return formatReflectionMapValue(v);
}

// A user maps folder with one small map, "sky.png", and a picture beside the folder that no map
// name may reach. Loads are counted where the loader asks for the folder.
class ReflectionMapStage : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(m_root.isValid());
        const QString user = m_root.path() + QStringLiteral("/user");
        QDir().mkpath(user + QStringLiteral("/ReflectionMaps"));
        QImage sky(24, 16, QImage::Format_RGB888);
        sky.fill(qRgb(200, 150, 100));
        ASSERT_TRUE(sky.save(user + QStringLiteral("/ReflectionMaps/sky.png")));
        // This copy lies two levels above the maps folder and the next one lies one level above.
        // Both are real, readable pictures, so a name that escaped the folder would show their red
        // of 200 instead of failing as missing.
        ASSERT_TRUE(sky.save(m_root.path() + QStringLiteral("/secret.png")));
        ASSERT_TRUE(sky.save(user + QStringLiteral("/secret.png")));
        ReflectionMapServices services;
        // The folder name is captured by value because it is local to SetUp, while the counter is
        // reached through the fixture.
        services.userSettingsFolder = [this, user] {
            ++m_loads;
            return user;
        };
        // A copy of the same function, so a request for the factory folder adds to the same
        // counter.
        services.factorySettingsFolder = services.userSettingsFolder;
        setReflectionMapServices(services);
    }
    // The installed functions point at this fixture, so they are replaced before it is destroyed.
    void TearDown() override { setReflectionMapServices(ReflectionMapServices()); }

    VTResult render(MapProbeFilter& filter, const ParameterMap& parameters, bool alpha = false,
                    bool multithreaded = true) {
        const Rect bounds(0, 0, 90, 70);
        const int channels = alpha ? 4 : 3;
        auto input = std::make_shared<VTImageBuffer>(bounds, 1, channels);
        // A new buffer for each render, so firstSample reads the latest one and not the remains of
        // an earlier picture.
        m_output = std::make_shared<VTImageBuffer>(bounds, 1, channels);
        // The filter belongs to the test, often on its stack, so the shared pointer gets a deleter
        // that does nothing.
        std::shared_ptr<Filter> shared(&filter, [](Filter*) {});
        const RenderRequest request(nullptr, nullptr, shared, 1.0, multithreaded, parameters, false, false,
                                    PixelFormat::rgb(alpha), bounds, bounds, bounds, 0, 0, input, m_output,
                                    nullptr, nullptr);
        return finalRender(request);
    }
    static ParameterMap withMap(std::int32_t key, const QString& text) {
        ParameterMap p;
        p.insert(key, text);
        return p;
    }
    uchar firstSample() const { return *m_output->pixelAddress(0, 0); }

    QTemporaryDir m_root;
    std::atomic<int> m_loads{0};
    std::shared_ptr<VTImageBuffer> m_output;
};

TEST_F(ReflectionMapStage, OneTaskAndOnePreparationPerRenderWhateverTheTilesAndThreads) {
    MapProbeFilter filter(kChromeMap);
    RenderContext<uchar> context;
    // Eight tasks are asked for and one comes back: the preparation is not divided among threads.
    EXPECT_EQ(SetupReflectionMapRenderStage<uchar>(&filter.pipeline8, filter.pipeline8.store)
                  .createTasks(8, context)
                  .size(),
              1u);

    // On the 90 × 70 picture an edge of 16 needs at least 6 × 5 = 30 tiles and an edge of 7 at
    // least 13 × 10 = 130. A preparation per tile or per thread would show in the load count.
    const struct {
        int tileEdge;
        bool multithreaded;
    } cases[] = {{1000, true}, {16, true}, {16, false}, {7, true}};
    int value = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::Message() << "tile " << c.tileEdge << " threads " << c.multithreaded);
        filter.pipeline8.tileEdge = c.tileEdge;
        // Maps recorded by the previous case would otherwise appear as a second distinct map.
        filter.pipeline8.seen.maps.clear();
        const int before = m_loads;
        // A new value each time, so that every render prepares.
        ASSERT_EQ(render(filter, withMap(kChromeMap,
                                         frameReflectionMapStageMapText(QStringLiteral("sky.png"), ++value))),
                  kResultDone);
        EXPECT_EQ(m_loads - before, 1);
        // Every task of every tile shades with the one map, the one the store keeps.
        EXPECT_EQ(filter.pipeline8.seen.distinct(),
                  std::set<const ReflectionMapCache*>{filter.pipeline8.store.kept().get()});
        EXPECT_GE(filter.pipeline8.seen.maps.front()->levelCount, 1);
        EXPECT_TRUE(filter.pipeline8.seen.maps.front()->loadError.isEmpty());
    }
}

TEST_F(ReflectionMapStage, OnlyAChangedValueOrLayoutPreparesAgain) {
    MapProbeFilter filter(kChromeMap);
    filter.pipeline8.tileEdge = 32;
    const QString sky = QStringLiteral("sky.png");
    ASSERT_EQ(render(filter, withMap(kChromeMap, frameReflectionMapStageMapText(sky, 10))), kResultDone);
    // The rows below count loads from here, so they mean something only if this first render made
    // exactly one.
    ASSERT_EQ(m_loads, 1);

    // The order of the rows matters, because each is compared with the state the previous one
    // left. The row without a map replaces the kept one without loading, so the last row has to
    // load again a value that was prepared before: the store keeps one map, not a history.
    const struct {
        const char* what;
        QString text;
        bool alpha;
        int loads;
    } cases[] = {
        {"same value", frameReflectionMapStageMapText(sky, 10), false, 0},
        {"same again", frameReflectionMapStageMapText(sky, 10), false, 0},
        {"blur", frameReflectionMapStageMapText(sky, 20), false, 1},
        {"strength", frameReflectionMapStageMapText(sky, 20, 70), false, 1},
        {"layout", frameReflectionMapStageMapText(sky, 20, 70), true, 1},
        {"layout kept", frameReflectionMapStageMapText(sky, 20, 70), true, 0},
        {"no map", frameReflectionMapStageMapText(sky, 20, 70, 0), true, 0},
        {"map again", frameReflectionMapStageMapText(sky, 20, 70), true, 1},
    };
    for (const auto& c : cases) {
        const PreparedReflectionMapPtr before = filter.pipeline8.store.kept();
        const int loads = m_loads;
        ASSERT_EQ(render(filter, withMap(kChromeMap, c.text), c.alpha), kResultDone) << c.what;
        EXPECT_EQ(m_loads - loads, c.loads) << c.what;
        // The kept pointer stays the same exactly when nothing was loaded, except for the row
        // without a map, which changes it with no load.
        EXPECT_EQ(filter.pipeline8.store.kept() == before, c.loads == 0 && std::string(c.what) != "no map")
            << c.what;
    }
    EXPECT_EQ(filter.pipeline8.store.kept()->value.strength, 70);
}

TEST_F(ReflectionMapStage, ARenderKeepsItsMapWhenAnotherRenderReplacesTheKeptOne) {
    MapProbeFilter filter(kChromeMap);
    filter.pipeline8.tileEdge = 20;
    // Another render (a preview after a slider move) prepares its own value in the middle of this one.
    filter.pipeline8.duringFirstTile = [&] {
        const DummyAbortTester never;
        // Runs inside a main-stage task, after this render's set-up stage has obtained the map
        // with blur 5.
        filter.pipeline8.store.obtain(
            ReflectionMapValue(frameReflectionMapStageMapText(QStringLiteral("sky.png"), 40)),
            PixelFormat::rgb(), never, nullptr);
    };
    ASSERT_EQ(
        render(filter, withMap(kChromeMap, frameReflectionMapStageMapText(QStringLiteral("sky.png"), 5))),
        kResultDone);
    // One load for blur 5 by the set-up stage and one for blur 40 by the hook.
    EXPECT_EQ(m_loads, 2);
    const auto seen = filter.pipeline8.seen.distinct();
    // An edge of 20 cuts the picture into at least 20 tiles. Tiles shaded after the replacement
    // must still use the map with blur 5, or a picture would mix two maps.
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_EQ((*seen.begin())->value.blur, 5);
    EXPECT_EQ(filter.pipeline8.store.kept()->value.blur, 40);
}

TEST_F(ReflectionMapStage, EachPipelineReadsItsOwnKeyAndKeepsItsOwnMap) {
    MapProbeFilter chrome(kChromeMap);
    MapProbeFilter plate(kPlateMap);
    const ParameterMap onlyChrome =
        withMap(kChromeMap, frameReflectionMapStageMapText(QStringLiteral("sky.png")));
    ASSERT_EQ(render(chrome, onlyChrome), kResultDone);
    EXPECT_EQ(firstSample(), 200); // the map's red, wrapped and blurred unchanged
    // The same parameters hold nothing under this filter's key, so its tasks shade without a map
    // and write 0.
    ASSERT_EQ(render(plate, onlyChrome), kResultDone);
    EXPECT_EQ(firstSample(), 0);

    EXPECT_GE(chrome.pipeline8.store.kept()->levelCount, 1);
    // An absent parameter still leaves a map object in the store, one with no levels, not a null
    // pointer.
    ASSERT_TRUE(plate.pipeline8.store.kept());
    EXPECT_EQ(plate.pipeline8.store.kept()->levelCount, 0);
    EXPECT_EQ(plate.pipeline8.seen.maps.front()->levelCount, 0);
    // The 16-bit pipeline of the same filter keeps a map of its own.
    EXPECT_FALSE(chrome.pipeline16.store.kept());
}

TEST_F(ReflectionMapStage, MissingOrEscapingMapsRenderAsTheEmptyMap) {
    const QString outside = m_root.path() + QStringLiteral("/secret.png");
    const struct {
        const char* what;
        QString name;
    } cases[] = {
        {"missing", QStringLiteral("nowhere.png")},
        {"the folder itself", QStringLiteral("../ReflectionMaps")},
        {"climbing", QStringLiteral("../secret.png")},
        {"climbing twice", QStringLiteral("../../secret.png")},
        {"absolute", outside},
    };
    for (const auto& c : cases) {
        MapProbeFilter filter(kChromeMap);
        // A map that cannot be loaded does not fail the render; the failure shows in the map's
        // loadError.
        ASSERT_EQ(render(filter, withMap(kChromeMap, frameReflectionMapStageMapText(c.name))), kResultDone)
            << c.what;
        const PreparedReflectionMapPtr map = filter.pipeline8.store.kept();
        ASSERT_TRUE(map) << c.what;
        EXPECT_FALSE(map->loadError.isEmpty()) << c.what;
        // Unlike the map for no parameter, this one has at least one level, filled with zeros. The
        // check also guards the access to level 0 below.
        ASSERT_GE(map->levelCount, 1) << c.what;
        const Image<uchar>& level0 = *map->levels[0];
        for (int y = level0.bounds().top; y < level0.bounds().bottom; ++y)
            for (int x = level0.bounds().left; x < level0.bounds().right; ++x)
                for (int ch = 0; ch < 3; ++ch)
                    ASSERT_EQ(level0.pixelPtr(x, y)[ch], 0) << c.what;
        EXPECT_EQ(firstSample(), 0) << c.what;
    }
}

TEST_F(ReflectionMapStage, FailedPreparationKeepsNothingAndEmptyParameterMeansNoMap) {
    ReflectionMapStore store(kChromeMap);
    class Aborted : public AbortTester {
    public:
        bool isAborted() const override { return true; }
    } aborted;
    const ReflectionMapValue sky(frameReflectionMapStageMapText(QStringLiteral("sky.png")));
    // An abort leaves the store empty, not holding a half-prepared map, so the next call with the
    // same value prepares it from the start.
    EXPECT_THROW(store.obtain(sky, PixelFormat::rgb(), aborted, nullptr), RenderAbortException);
    EXPECT_FALSE(store.kept());
    const DummyAbortTester never;
    EXPECT_GE(store.obtain(sky, PixelFormat::rgb(), never, nullptr)->levelCount, 1);

    MapProbeFilter filter(kChromeMap);
    const int loads = m_loads;
    ASSERT_EQ(render(filter, ParameterMap()), kResultDone);
    // Without a parameter the folder is never asked for.
    EXPECT_EQ(m_loads, loads);
    EXPECT_EQ(filter.pipeline8.seen.maps.front()->levelCount, 0);
    // The main stage of a render whose set-up stage prepared nothing shades without a map.
    EXPECT_EQ(renderReflectionMap(RenderContext<uchar>(), kChromeMap), noReflectionMap());
}

} // namespace
