/*
 * Checks a preview renderer that works with two tiles, a quick one at low resolution and one at
 * full resolution. A test describes the view with SetView, starts rendering with Step1 and runs
 * the event loop until FullResCompleted arrives, then inspects the tiles. Real effects are
 * compared sample by sample with the final render. Elsewhere a probe pipeline replaces the
 * effect's own, so that a test can choose the grey, slow down the rows, cause a failure and count
 * the rows. The progressive preference lives in QSettings and outlasts a test, so tests that
 * depend on it write it before building their renderer.
 */
#include "PreviewTestSupport.h"

#include "filter/Filter.h"
#include "render/final/FinalRender.h"
#include "render/final/RenderRequest.h"
#include "ui/preview/TileRenderer.h"

#include <gtest/gtest.h>

#include <QSettings>
#include <QSignalSpy>
#include <QTest>

#include <algorithm>
#include <cctype>
#include <memory>
#include <string>

using namespace lustrane;
using namespace lustrane::test;

namespace {

// Stores the preference under FilterDialog and the effect's short name, so it applies to one
// effect only. The QSettings object writes its changes out at the latest when it is destroyed at
// the end of the function.
void setProgressive(GeneralFilter& general, bool on) {
    QSettings settings;
    settings.beginGroup(QStringLiteral("FilterDialog"));
    settings.beginGroup(general.filter()->shortName());
    settings.setValue(QStringLiteral("Use Progressive Preview"), on);
}

// Renders the whole image with the host's current parameters and returns null on failure. The
// result has the bounds and channels of the input, so a preview tile can be compared with it at
// the same coordinates.
std::shared_ptr<VTImageBuffer> finalRenderOf(PreviewHost& host) {
    const auto input = host.adapter->currentImageBuffer();
    const Rect bounds = input->bounds;
    auto output = std::make_shared<VTImageBuffer>(bounds, 1, input->channels);
    const RenderRequest request(nullptr, nullptr, host.general->filter(), 1.0, true,
                                host.general->currentParameters(), false, false,
                                PixelFormat::rgb(input->channels == 4), bounds, bounds, bounds, 0, 0, input,
                                output, nullptr, nullptr);
    if (finalRender(request) != kResultDone)
        return nullptr;
    return output;
}

// The first pixel where the tile's result and the final render differ, or -1.
int firstDifference(const Image<uchar>& tile, const VTImageBuffer& whole) {
    // One index serves both rows, so the two images need the same number of channels, and the
    // whole image has to cover the tile. The result counts pixels within the tile: in a tile 10
    // pixels wide with 3 channels, sample 7 of the third row gives 2 * 10 + 7 / 3 = 22.
    const int samples = tile.format.totalChannels;
    for (std::int32_t y = tile.bounds().top; y < tile.bounds().bottom; ++y) {
        const uchar* a = tile.rowPtr(y);
        const uchar* b = whole.pixelAddress(tile.bounds().left, y);
        for (std::int32_t i = 0; i < tile.width() * samples; ++i)
            if (a[i] != b[i])
                return (y - tile.bounds().top) * tile.width() + i / samples;
    }
    return -1;
}

// Which tile finished, in order, with the first sample of its result then.
struct PassLog {
    // This list and the greys grow together, so one index refers to the same pass in both.
    QStringList events;
    std::vector<int> greys;
    int pixmapsAnnounced = 0;
};

// Connects to both tiles and to the renderer. The lambda copies the tile pointer because the loop
// variable changes, but holds the log by reference.
void recordPasses(TileRenderer& renderer, PassLog& log) {
    for (PreviewTile* tile : {&renderer.lowResTile(), &renderer.fullResTile()})
        QObject::connect(tile, &PreviewTile::processDone, [&log, tile, &renderer] {
            log.events << (tile == &renderer.lowResTile() ? "low" : "full");
            // The sample is read at the moment the pass ends, because a later pass may change the
            // tile's result.
            log.greys.push_back(tile->outputImage()->data()[0]);
        });
    QObject::connect(&renderer, &TileRenderer::newPixmapAvailable, [&log] { ++log.pixmapsAnnounced; });
}

// Both tiles are asked, because an overtaken pass may still be running in either of them.
bool idle(TileRenderer& r) {
    return !r.lowResTile().isRunning() && !r.fullResTile().isRunning();
}

// The scene is the output at its natural size; the zoom is passed to SetView separately.
QRectF wholeScene(PreviewHost& host) {
    const QSize s = host.general->outputSize();
    return QRectF(0, 0, s.width(), s.height());
}

// A stage that reads no input and writes nothing, run after one that does.
class IdleStage : public RenderStage<uchar> {
public:
    using RenderStage<uchar>::RenderStage;
    class Task : public RenderStageTask<uchar> {
    public:
        using RenderStageTask<uchar>::RenderStageTask;
    };
    // Hands out a single task whatever its first argument is. The task adds nothing to its base
    // class, so the stage runs without touching a pixel.
    RenderStageTaskList<uchar> createTasks(int, const RenderContext<uchar>& context) override {
        return {std::make_shared<Task>(this, &context)};
    }
};

class ProbeThenIdlePipeline : public RenderPipeline<uchar> {
public:
    explicit ProbeThenIdlePipeline(ProbeBehaviour* behaviour)
        : RenderPipeline<uchar>(nullptr), m_behaviour(behaviour) {}
    // The order is the point: the probe fills the result first, and the idle stage follows with
    // the chance to spoil it. The parameters have no influence on the stages.
    void buildStages(const ParameterMap&) override {
        m_stages = {std::make_shared<ProbeStage>(this, m_behaviour), std::make_shared<IdleStage>(this)};
    }

private:
    // Not owned; the test keeps the behaviour alive for as long as the pipeline is in use.
    ProbeBehaviour* m_behaviour;
};

// Compares every channel of every pixel, alpha included where there is one. An empty buffer gives
// true, since it holds nothing that differs.
bool allSamplesAre(const VTImageBuffer& b, int value) {
    for (std::int32_t y = b.bounds.top; y < b.bounds.bottom; ++y) {
        const uchar* row = b.pixelAddress(b.bounds.left, y);
        for (std::int32_t i = 0; i < b.bounds.width() * b.pixelBytes; ++i)
            if (row[i] != value)
                return false;
    }
    return true;
}

} // namespace

// A preset is given by its file name with the extension. It may be empty but not null, because its
// first character is read to tell the two cases apart.
struct OracleSetting {
    const char* effect;
    const char* preset; // empty: the effect's defaults
};

// GoogleTest finds this through the type's namespace and uses it to name the parameter in
// messages; otherwise it would print the raw bytes of the struct.
void PrintTo(const OracleSetting& s, std::ostream* os) {
    *os << s.effect << (*s.preset ? " / " : "") << s.preset;
}

class FullResolutionOracle : public ::testing::TestWithParam<OracleSetting> {};

TEST_P(FullResolutionOracle, AtOneToOneEqualsTheFinalRender) {
    const OracleSetting& s = GetParam();
    PreviewHost host;
    ASSERT_TRUE(host.ok);
    if (*s.preset)
        ASSERT_TRUE(applyFactoryPreset(*host.general, s.effect, s.preset)) << s.preset;
    else
        ASSERT_TRUE(applySettingByName(*host.general, s.effect)) << s.effect;
    // Rendered once for the whole image and shared by the three views below.
    const auto oracle = finalRenderOf(host);
    ASSERT_TRUE(oracle) << s.effect;
    // Switches the low-resolution pass off, so only the tile that is compared gets rendered.
    setProgressive(*host.general, false);
    // A 400 × 300 viewport over the corner, the middle and the right edge of the 1200 × 800 sample.
    const QRectF views[] = {QRectF(0, 0, 400, 300), QRectF(400, 250, 400, 300), QRectF(800, 500, 400, 300)};
    // Gathered over all views, because an effect may leave one part of the image as it was.
    bool changed = false;
    for (const QRectF& view : views) {
        TileRenderer renderer(host.adapter.get(), host.general);
        QSignalSpy completed(&renderer, &TileRenderer::FullResCompleted);
        QPoint offset;
        // The viewport has the size of the view and the zoom is 1, so nothing needs centring and
        // the offset stays zero.
        renderer.SetView(offset, view, wholeScene(host), QRectF(0, 0, 400, 300), 1.0);
        EXPECT_EQ(offset, QPoint(0, 0));
        renderer.Step1();
        ASSERT_TRUE(waitFor([&] { return completed.count() == 1; })) << s.effect;
        const auto out = renderer.fullResTile().outputImage();
        ASSERT_TRUE(out);
        // The visible part and its one-pixel margin.
        Rect expected(int(view.left()) - 1, int(view.top()) - 1, int(view.right()) + 1,
                      int(view.bottom()) + 1);
        // The margin is cut off at the image's edge. The first view becomes 0, 0 to 401, 301, and
        // the third 799, 499 to 1200, 800.
        expected.intersect(Rect(0, 0, 1200, 800));
        EXPECT_EQ(out->bounds(), expected);
        changed = changed || firstDifference(*out, *host.adapter->currentImageBuffer()) != -1;
        EXPECT_EQ(firstDifference(*out, *oracle), -1)
            << s.effect << " " << s.preset << " at " << view.x() << "," << view.y();
    }
    // The effect changed what was compared, so equality says more than a copied input would.
    EXPECT_TRUE(changed) << s.effect << " " << s.preset;
    setProgressive(*host.general, true);
}

// The default and one factory preset of each effect that renders.
INSTANTIATE_TEST_SUITE_P(
    RenderingEffects, FullResolutionOracle,
    ::testing::Values(OracleSetting{"Animal Fur", ""},
                      OracleSetting{"Animal Fur", "Animal Fur__Zebra Hide.f1s"},
                      OracleSetting{"Backlight", ""}, OracleSetting{"Backlight", "Backlight__Neon Halo.f1s"},
                      OracleSetting{"Bevel", ""}, OracleSetting{"Bevel", "Bevel__Chiselled Stone.f1s"},
                      OracleSetting{"Brick Wall", ""},
                      OracleSetting{"Brick Wall", "Brick Wall__Old Red Brick.f1s"}),
    [](const ::testing::TestParamInfo<OracleSetting>& info) {
        // The preset's name, or the effect's for its defaults.
        std::string name = *info.param.preset ? info.param.preset : info.param.effect;
        // Drops the four characters of ".f1s".
        if (*info.param.preset)
            name.resize(name.size() - 4);
        // GoogleTest accepts only letters, digits and underscores in these names and wants them
        // unique: "Bevel__Chiselled Stone.f1s" becomes BevelChiselledStone. The cast is needed
        // because isalnum is undefined for negative values.
        name.erase(std::remove_if(name.begin(), name.end(),
                                  [](char c) { return !std::isalnum(static_cast<unsigned char>(c)); }),
                   name.end());
        return name;
    });

TEST(TileRendererTest, TileRectanglesFollowTheZoom) {
    PreviewHost host;
    ASSERT_TRUE(host.ok);
    ASSERT_TRUE(applySettingByName(*host.general, "Brick Wall"));
    setProgressive(*host.general, true);
    // The display covers the zoomed picture, and the full tile has that size too but never more
    // than the image's 1200 x 800. Below zoom 2 the low tile has a third of the zoomed size,
    // rounded down: at 1.0 that is 400 x 266, at 1.5 it is 600 x 400. No side falls below one
    // pixel.
    struct Case {
        double zoom;
        QSize viewport;
        Rect fullOutput, lowOutput, display;
        // Half of the space left in the viewport, rounded down: at zoom 0.5 (620 - 600) / 2 = 10
        // and (445 - 400) / 2 = 22. A picture larger than the viewport gives zero.
        QPoint offset;
    } cases[] = {
        // From zoom 2 both tiles work in image pixels.
        {2.0, {400, 300}, {0, 0, 1200, 800}, {0, 0, 1200, 800}, {0, 0, 2400, 1600}, {0, 0}},
        {1.5, {400, 300}, {0, 0, 1200, 800}, {0, 0, 600, 400}, {0, 0, 1800, 1200}, {0, 0}},
        {1.0, {400, 300}, {0, 0, 1200, 800}, {0, 0, 400, 266}, {0, 0, 1200, 800}, {0, 0}},
        // Smaller than the viewport: centred.
        {0.5, {620, 445}, {0, 0, 600, 400}, {0, 0, 200, 133}, {0, 0, 600, 400}, {10, 22}},
        // A zoomed size below the reduction still gives one pixel.
        {0.001, {620, 445}, {0, 0, 1, 1}, {0, 0, 1, 1}, {0, 0, 1, 1}, {309, 222}},
    };
    for (const Case& c : cases) {
        TileRenderer renderer(host.adapter.get(), host.general);
        QPoint offset;
        // The view stays the same for all cases. The rectangles expected cover the whole picture
        // and not just the visible part.
        renderer.SetView(offset, QRectF(0, 0, 400, 300), wholeScene(host),
                         QRectF(QPointF(0, 0), QSizeF(c.viewport)), c.zoom);
        EXPECT_EQ(renderer.fullResTile().outputRect(), c.fullOutput) << c.zoom;
        EXPECT_EQ(renderer.lowResTile().outputRect(), c.lowOutput) << c.zoom;
        EXPECT_EQ(renderer.fullResTile().displayRect(), c.display) << c.zoom;
        EXPECT_EQ(offset, c.offset) << c.zoom;
        // Only the view was set and no pass started, so there is no result that could be up to
        // date.
        EXPECT_TRUE(renderer.fullResTile().resultStale());
        // At zoom 2 both tiles have the same size and a first pass would save nothing, so it is
        // left out although the preference is on.
        EXPECT_EQ(renderer.progressive(), c.zoom < 2.0);
    }
}

TEST(TileRendererTest, ProgressivePreviewShowsTheLowResolutionPassFirst) {
    PreviewHost host;
    ASSERT_TRUE(host.ok);
    ASSERT_TRUE(applySettingByName(*host.general, "Brick Wall"));
    // The low pass needs both the preference and a zoom below 2; the second and third cases each
    // take away one of the two.
    struct Case {
        bool preference;
        double zoom;
        QStringList passes;
    } cases[] = {
        {true, 0.5, {"low", "full"}},
        {true, 2.0, {"full"}},
        {false, 0.5, {"full"}},
    };
    for (const Case& c : cases) {
        setProgressive(*host.general, c.preference);
        TileRenderer renderer(host.adapter.get(), host.general);
        PassLog log;
        recordPasses(renderer, log);
        QSignalSpy completed(&renderer, &TileRenderer::FullResCompleted);
        QPoint offset;
        renderer.SetView(offset, QRectF(0, 0, 400, 300), wholeScene(host), QRectF(0, 0, 620, 445), c.zoom);
        renderer.Step1();
        // Checked straight after Step1, before the test waits for anything. With only the full
        // pass there is no earlier picture that could have been announced.
        if (c.passes.size() == 1) {
            EXPECT_EQ(log.pixmapsAnnounced, 0) << "nothing to show before the full pass ends";
        }
        ASSERT_TRUE(waitFor([&] { return completed.count() == 1; }));
        // Comparing the whole list checks the order and also that no pass ran twice.
        EXPECT_EQ(log.events, c.passes) << c.preference << " " << c.zoom;
        EXPECT_NE(renderer.ResultPixmap(QPoint()), nullptr);
        // The same pointer is expected, so once the full pass has ended its picture is shown and
        // not the low-resolution one.
        EXPECT_EQ(renderer.ResultPixmap(QPoint()), renderer.fullResTile().resultPixmap(QPoint()));
    }
    setProgressive(*host.general, true);
}

TEST(TileRendererTest, AParameterChangeStopsTheStalePassAndNeverShowsIt) {
    PreviewHost host;
    ASSERT_TRUE(host.ok);
    ASSERT_TRUE(applySettingByName(*host.general, "Brick Wall"));
    setProgressive(*host.general, true);
    // With the preference on it is the low pass that gets overtaken, with it off the full pass, so
    // both tiles are put through this.
    for (bool progressive : {true, false}) {
        setProgressive(*host.general, progressive);
        // Probe and pipeline are declared before the renderer and so are destroyed after it, when
        // no task can use them any more.
        ProbeBehaviour probe;
        ProbePipeline pipeline(&probe);
        TileRenderer renderer(host.adapter.get(), host.general);
        renderer.lowResTile().setPipelineOverride(&pipeline);
        renderer.fullResTile().setPipelineOverride(&pipeline);
        PassLog log;
        recordPasses(renderer, log);
        QSignalSpy completed(&renderer, &TileRenderer::FullResCompleted);
        QPoint offset;
        renderer.SetView(offset, QRectF(0, 0, 1200, 800), wholeScene(host), QRectF(0, 0, 1200, 800), 1.0);

        // A first picture, then a slow pass that a change overtakes.
        renderer.Step1();
        ASSERT_TRUE(waitFor([&] { return completed.count() == 1; }));
        // Each request has its own grey: 100 for the first picture, 150 for the overtaken pass and
        // 200 for the last. The colour therefore tells which request drew a picture, and 150 must
        // never be seen.
        probe.grey = 150;
        // Three milliseconds a row keep the pass busy long enough for the next request to arrive
        // in the middle of it.
        probe.rowDelayUs = 3000;
        const int rowsBefore = probe.rowsRendered;
        renderer.Step1();
        // The counter runs on from the first picture, so only an increase shows that the slow pass
        // is really under way.
        ASSERT_TRUE(waitFor([&] { return probe.rowsRendered > rowsBefore + 8; }));
        // Marks where the log stands now; whatever is added from here on has to come from the
        // newest request.
        const std::size_t before = log.events.size();
        probe.grey = 200;
        probe.rowDelayUs = 0;
        renderer.Step1();
        // Until the new picture arrives the last finished one stays up.
        QPixmap* shown = renderer.ResultPixmap(QPoint());
        ASSERT_NE(shown, nullptr);
        EXPECT_FALSE(shown->isNull());
        // Grey 100 is the first picture, still on show although two more requests have been made
        // since.
        EXPECT_EQ(QColor(shown->toImage().pixel(0, 0)), QColor(100, 100, 100));
        // Three requests but two completions, as the overtaken one must not report any. Waiting
        // for idle as well lets a straggler finish before the log is read.
        ASSERT_TRUE(waitFor([&] { return completed.count() == 2 && idle(renderer); }));
        // Every task stops at its next poll: at most one row each after the flag.
        EXPECT_LE(probe.rowsAfterAbort, 2 * QThread::idealThreadCount());
        for (std::size_t i = before; i < log.greys.size(); ++i)
            EXPECT_EQ(log.greys[i], 200)
                << "a pass of the old parameters finished: " << log.events[int(i)].toStdString();
        // The new request runs its full sequence from the start, including the low pass when the
        // preference is on.
        EXPECT_EQ(log.events.mid(int(before)),
                  progressive ? QStringList({"low", "full"}) : QStringList({"full"}));
        EXPECT_EQ(QColor(renderer.ResultPixmap(QPoint())->toImage().pixel(5, 5)), QColor(200, 200, 200));
    }
    setProgressive(*host.general, true);
}

TEST(TileRendererTest, StageFailuresReportOneErrorAndAbortsNone) {
    PreviewHost host;
    ASSERT_TRUE(host.ok);
    ASSERT_TRUE(applySettingByName(*host.general, "Brick Wall"));
    setProgressive(*host.general, true);
    // Each failure comes with the number of errors expected and the exact message for the user;
    // the last case is the control that renders normally.
    struct Case {
        int failure;
        int errors;
        const char* text;
    } cases[] = {
        {ProbeBehaviour::OutOfMemory, 1,
         "The filter ran out of available memory while rendering the preview image."},
        {ProbeBehaviour::General, 1,
         "A general error occurred during previewing.  Restarting the application may fix the problem."},
        {ProbeBehaviour::None, 0, ""},
    };
    for (const Case& c : cases) {
        ProbeBehaviour probe;
        probe.failure = c.failure;
        ProbePipeline pipeline(&probe);
        TileRenderer renderer(host.adapter.get(), host.general);
        renderer.lowResTile().setPipelineOverride(&pipeline);
        renderer.fullResTile().setPipelineOverride(&pipeline);
        QStringList messages;
        QObject::connect(&renderer, &TileRenderer::renderingError,
                         [&](const PreviewErrorException& e) { messages << e.message(); });
        QSignalSpy completed(&renderer, &TileRenderer::FullResCompleted);
        QPoint offset;
        // At zoom 0.5 with the preference on, a full pass would normally follow the low one. It
        // uses the same failing probe, so starting it after a failure would produce a second
        // message.
        renderer.SetView(offset, QRectF(0, 0, 400, 300), wholeScene(host), QRectF(0, 0, 620, 445), 0.5);
        renderer.Step1();
        // Ends on either outcome. The result is not checked here because a timeout shows up in the
        // counts below.
        waitFor([&] { return completed.count() == 1 || (!messages.isEmpty() && idle(renderer)); }, 5000);
        // Give a wrongly started second pass the chance to report.
        QTest::qWait(50);
        // Asserted, since first() must not be called on an empty list.
        ASSERT_EQ(messages.size(), c.errors);
        if (c.errors) {
            EXPECT_EQ(messages.first(), QString::fromUtf8(c.text));
        }
        // A render that failed must not be reported as completed as well.
        EXPECT_EQ(completed.count(), c.errors ? 0 : 1);
    }
}

TEST(TileRendererTest, DestroyingTheRendererMidPassEndsAtOnce) {
    PreviewHost host;
    ASSERT_TRUE(host.ok);
    ASSERT_TRUE(applySettingByName(*host.general, "Brick Wall"));
    ProbeBehaviour probe;
    // Slow rows make sure that the pass is still running when the renderer is destroyed.
    probe.rowDelayUs = 5000;
    ProbePipeline pipeline(&probe);
    QElapsedTimer clock;
    {
        // The inner block ends the renderer's life while the probe and the pipeline live on, so
        // the row counter can still be read afterwards.
        TileRenderer renderer(host.adapter.get(), host.general);
        renderer.lowResTile().setPipelineOverride(&pipeline);
        renderer.fullResTile().setPipelineOverride(&pipeline);
        QPoint offset;
        renderer.SetView(offset, QRectF(0, 0, 1200, 800), wholeScene(host), QRectF(0, 0, 1200, 800), 1.0);
        renderer.Step1();
        ASSERT_TRUE(waitFor([&] { return probe.rowsRendered > 0; }));
        // Started as the last step in the block, so the time measured is that of the destructor.
        clock.start();
    }
    EXPECT_LT(clock.elapsed(), 1000);
    const int rows = probe.rowsRendered;
    // Thirty milliseconds are enough for about six more rows at 5 ms each, so a task that was
    // still running would move the counter.
    QTest::qWait(30);
    EXPECT_EQ(probe.rowsRendered, rows) << "tasks went on after the renderer had gone";
}

TEST(TileRendererTest, AbortAndWaitReturnsWhenBothTilesHaveStopped) {
    PreviewHost host;
    ASSERT_TRUE(host.ok);
    ASSERT_TRUE(applySettingByName(*host.general, "Brick Wall"));
    ProbeBehaviour probe;
    probe.rowDelayUs = 5000;
    ProbePipeline pipeline(&probe);
    TileRenderer renderer(host.adapter.get(), host.general);
    renderer.lowResTile().setPipelineOverride(&pipeline);
    renderer.fullResTile().setPipelineOverride(&pipeline);
    QSignalSpy completed(&renderer, &TileRenderer::FullResCompleted);
    QPoint offset;
    renderer.SetView(offset, QRectF(0, 0, 1200, 800), wholeScene(host), QRectF(0, 0, 1200, 800), 1.0);
    renderer.Step1();
    // Without a rendered row there might be nothing to abort, and the test would prove little.
    ASSERT_TRUE(waitFor([&] { return probe.rowsRendered > 0; }));
    QElapsedTimer clock;
    clock.start();
    // Re-entered from the events it processes, the inner wait returns at once.
    QTimer::singleShot(0, &renderer, [&] { renderer.AbortAndWait(); });
    // The outer call has to process events while it waits, which is when the zero timer fires and
    // calls it a second time.
    renderer.AbortAndWait();
    EXPECT_LT(clock.elapsed(), 1000);
    EXPECT_TRUE(idle(renderer));
    // Leaves time for a completion that was already on its way; an aborted pass must not deliver
    // one.
    QTest::qWait(50);
    EXPECT_EQ(completed.count(), 0);
}

TEST(TileRendererTest, AStageWithoutInputLeavesTheResultOfTheStageBeforeAsTheFinalRenderDoes) {
    PreviewHost host;
    ASSERT_TRUE(host.ok);
    ASSERT_TRUE(applySettingByName(*host.general, "Brick Wall"));
    // With the low pass off only the full tile renders, which is why it alone gets the pipeline
    // below.
    setProgressive(*host.general, false);
    ProbeBehaviour probe;
    probe.grey = 90;
    ProbeThenIdlePipeline pipeline(&probe);

    const auto input = host.adapter->currentImageBuffer();
    // The output starts as a separate buffer, so a grey of 90 throughout can only have come from
    // the probe stage.
    auto output = std::make_shared<VTImageBuffer>(input->bounds, 1, input->channels);
    const RenderRequest request(nullptr, nullptr, host.general->filter(), 1.0, true,
                                host.general->currentParameters(), false, false, PixelFormat::rgb(false),
                                input->bounds, input->bounds, input->bounds, 0, 0, input, output, nullptr,
                                nullptr);
    // The final render is given the same pipeline that the preview uses further down, so both have
    // to treat the idle stage alike.
    ASSERT_EQ(finalRender8(request, &pipeline), kResultDone);
    EXPECT_TRUE(allSamplesAre(*output, 90));

    TileRenderer renderer(host.adapter.get(), host.general);
    renderer.fullResTile().setPipelineOverride(&pipeline);
    QSignalSpy completed(&renderer, &TileRenderer::FullResCompleted);
    QPoint offset;
    renderer.SetView(offset, QRectF(0, 0, 400, 300), wholeScene(host), QRectF(0, 0, 400, 300), 1.0);
    renderer.Step1();
    ASSERT_TRUE(waitFor([&] { return completed.count() == 1; }));
    ASSERT_TRUE(renderer.fullResTile().outputImage());
    // The input the first stage read is not the second's: copied back, it would undo the first.
    EXPECT_TRUE(allSamplesAre(renderer.fullResTile().outputImage()->buffer, 90));
    setProgressive(*host.general, true);
}

// A request carries its setting: the full-resolution pass, which starts only after the
// low-resolution one, renders that setting even though the window's map changed meanwhile.
TEST(TileRendererTest, APassRendersTheSettingItsRequestCarriedNotTheNewerMap) {
    PreviewHost host;
    ASSERT_TRUE(host.ok);
    ASSERT_TRUE(applySettingByName(*host.general, "Brick Wall"));
    // Rendered before the map changes, as the picture that the request is expected to produce.
    const auto brick = finalRenderOf(host);
    ASSERT_TRUE(brick);
    SettingSnapshots snapshots;
    // Fixes the brick setting together with a version number, apart from the map that is about to
    // change.
    const SettingSnapshotPtr requested = snapshots.of(host.general->currentParameters());
    // The low pass is needed here, because it delays the start of the full pass until the map
    // holds another effect.
    setProgressive(*host.general, true);
    TileRenderer renderer(host.adapter.get(), host.general);
    QSignalSpy completed(&renderer, &TileRenderer::FullResCompleted);
    QPoint offset;
    const QRectF view(400, 250, 400, 300);
    renderer.SetView(offset, view, wholeScene(host), QRectF(0, 0, 400, 300), 1.0);
    renderer.Step1(requested);
    // Changes the map right after the request and before the test waits. A pass that read the map
    // when it started would now render Wood.
    ASSERT_TRUE(applySettingByName(*host.general, "Wood"));
    ASSERT_TRUE(waitFor([&] { return completed.count() == 1 && idle(renderer); }));
    // The tile reports the version of the setting it rendered, which has to be that of the
    // request.
    EXPECT_EQ(renderer.fullResTile().passVersion(), requested->version);
    const auto out = renderer.fullResTile().outputImage();
    ASSERT_TRUE(out);
    EXPECT_EQ(firstDifference(*out, *brick), -1) << "the pass rendered the newer map";
    // The snapshot never moved with the map, and the changed map is a newer snapshot.
    EXPECT_NE(effectCodeOf(requested->setting), effectCodeOf(host.general->currentParameters()));
    // Asking again with the changed map gives a higher version, so versions can tell an older
    // request from a newer one.
    EXPECT_GT(snapshots.of(host.general->currentParameters())->version, requested->version);
}
