/*
 * Exercises the preview scene and view on rendered pixels, along with the zoom arithmetic, the
 * style helpers, the tools and the error box. Most tests build a fixture that joins host, scene
 * and view, change something that triggers a pass, wait for it with settle() and then inspect the
 * zoom, the signals or a grab of the viewport. Where the result must be predictable, a probe
 * pipeline replaces the effect's own in both the low and the full resolution tile. Grabs are saved
 * to a folder so that a person can look at them too.
 */
#include "PreviewTestSupport.h"

#include "filter/Filter.h"
#include "ui/common/StyleHelpers.h"
#include "ui/common/UsageMaps.h"
#include "ui/preview/Preview.h"
#include "ui/preview/PreviewView.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QMessageBox>
#include <QSignalSpy>
#include <QTest>

#include <cmath>
#include <memory>

using namespace lustrane;
using namespace lustrane::test;

namespace {

// Scene and view over a sample as the window wires them: a geometry change
// aborts the pass and a new one starts shortly after.
class PreviewFixture {
public:
    // The default size leaves a viewport of 618 × 443 inside the frame, and several tests below
    // calculate with 620 and 445, so changing it changes their expected zooms.
    explicit PreviewFixture(const char* sample = "landscape.jpg", const char* effect = "Brick Wall",
                            QSize size = QSize(620, 445))
        : host(sample) {
        applySettingByName(*host.general, effect);
        scene = std::make_unique<Preview>(nullptr, host.adapter.get(), host.general);
        view = std::make_unique<PreviewView>(host.adapter.get(), scene.get());
        view->resize(size);
        // Connected before show(), so that the geometry change of the first fit already starts a
        // pass. The lambda keeps the fixture's address, so the fixture must stay where it was
        // built.
        QObject::connect(view.get(), &PreviewView::geometryChanged, scene.get(), [this] { restart(); });
        view->show();
        // The view fits the picture 1 ms after it is made (a resize in fit mode may
        // fit it earlier); later zooms come after that timer.
        QTest::qWait(20);
        waitFor([this] { return scene->zoom() > 0; }, 5000);
    }

    // Also called directly by tests that change something other than the geometry, such as the
    // pipeline's behaviour or a parameter.
    void restart() {
        scene->abortRendering();
        QTimer::singleShot(10, scene.get(), &Preview::RunFilterStep1);
    }

    // Waits for the next full-resolution pass to end and the view to show it.
    bool settle() {
        // The spy counts only signals sent from here on, so a pass must still be pending or
        // running when settle() is called. If the last one has already ended, the wait runs into
        // its 20 s limit and gives false.
        QSignalSpy done(scene.get(), &Preview::PreviewProcessingDone);
        if (!waitFor([&] { return done.count() > 0; }, 20000))
            return false;
        // The signal marks the end of rendering, not of painting; these 30 ms let the event loop
        // repaint before a grab.
        QTest::qWait(30);
        return true;
    }

    // Grabs the viewport rather than the view, so pixel (0, 0) lies inside the frame and positions
    // match the scene's imageOrigin().
    QImage grab() { return view->viewport()->grab().toImage(); }

    // The order matters: members are destroyed in reverse, so the view goes before the scene it
    // shows, and the host, whose adapter and filter both were given, goes last.
    PreviewHost host;
    std::unique_ptr<Preview> scene;
    std::unique_ptr<PreviewView> view;
};

QString grabFolder() {
    const QString folder = QDir::currentPath() + QStringLiteral("/preview-grabs");
    QDir().mkpath(folder);
    return folder;
}

// Closes every message box that opens and keeps its text.
class BoxCloser : public QObject {
public:
    // A modal box blocks the code that opened it but runs an event loop of its own, so a timer
    // still fires and can close the box from inside. Without this a test that provokes an error
    // would hang.
    BoxCloser() {
        m_timer.setInterval(10);
        QObject::connect(&m_timer, &QTimer::timeout, [this] {
            // The cast gives null when no modal widget is open or when it is not a message box;
            // such a tick does nothing.
            if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
                texts << box->text();
                titles << box->windowTitle();
                box->done(QMessageBox::Ok);
            }
        });
        m_timer.start();
    }
    // Filled together, so the same index in both lists belongs to the same box.
    QStringList texts, titles;

private:
    QTimer m_timer;
};

} // namespace

TEST(PreviewViewTest, ZoomStepsGoToTheNextFixedLevel) {
    // A zoom between two levels goes to its neighbours (0.7 to 1 or 0.6667), while one exactly on
    // a level must leave it (1 to 2 or 0.6667). Beyond the ends both directions lead to the
    // nearest end: 0.005 gives 0.01 twice, 100 gives 32 twice.
    struct Case {
        double from, up, down;
    } cases[] = {
        {0.7, 1, 0.6667}, {1, 2, 0.6667},      {16, 32, 12},        {20, 32, 16},        {32, 32, 16},
        {0.6667, 1, 0.5}, {0.015, 0.02, 0.01}, {0.01, 0.015, 0.01}, {0.005, 0.01, 0.01}, {100, 32, 32},
    };
    for (const Case& c : cases) {
        EXPECT_DOUBLE_EQ(PreviewView::stepUp(c.from), c.up) << c.from;
        EXPECT_DOUBLE_EQ(PreviewView::stepDown(c.from), c.down) << c.from;
    }
    EXPECT_EQ(PreviewView::zoomSteps().size(), 25);
}

TEST(PreviewViewTest, FitNeverEnlargesAndLeavesRoomForTheLabel) {
    // The width decides in the reduced rows, with 20 of it kept free: (620 - 20) / 1200 = 0.5 and
    // (1244 - 20) / 6000 = 0.204. The 100 × 50 picture would fit at a larger scale but stays at
    // 1.0.
    struct Case {
        int w, h, label;
        double sw, sh, zoom;
    } cases[] = {
        {620, 445, 20, 1200, 800, 0.5},
        {620, 445, 20, 100, 50, 1.0},
        {620, 445, 0, 1200, 100, 0.5},
        {1244, 842, 0, 6000, 4000, 0.204},
    };
    for (const Case& c : cases)
        EXPECT_DOUBLE_EQ(PreviewView::fitZoom(c.w, c.h, c.label, c.sw, c.sh), c.zoom) << c.w << "x" << c.h;
}

TEST(PreviewSceneTest, SetZoomKeepsLimitsAndThreePixels) {
    PreviewHost host;
    ASSERT_TRUE(host.ok);
    Preview scene(nullptr, host.adapter.get(), host.general);
    QSignalSpy zooms(&scene, &Preview::CurrentZoomChanged);
    // The rows run on one scene and depend on their order: asking for 32 is no change only because
    // the row before ended at 32. The lower limit is the larger of 0.01 and three pixels on the
    // shorter side: 3 / 200 = 0.015 and 3 / 100 = 0.03, but 3 / 800 is below 0.01, so 0.01 holds.
    struct Case {
        QSizeF sceneSize;
        double asked, expected;
        bool changed;
    } cases[] = {
        {{1200, 800}, 100, 32, true},  {{1200, 800}, 32, 32, false},     {{1200, 800}, 0.001, 0.01, true},
        {{1200, 800}, 0.5, 0.5, true}, {{200, 400}, 0.001, 0.015, true}, {{1200, 100}, 0.01, 0.03, true},
    };
    for (const Case& c : cases) {
        scene.setSceneRect(QRectF(QPointF(0, 0), c.sceneSize));
        // The spy counts over the whole loop, so each row looks at its own increase: one signal
        // for a real change, none otherwise.
        const int before = zooms.count();
        EXPECT_EQ(scene.setZoom(c.asked), c.changed) << c.asked;
        EXPECT_DOUBLE_EQ(scene.zoom(), c.expected) << c.asked;
        EXPECT_EQ(zooms.count() - before, c.changed ? 1 : 0);
    }
}

TEST(PreviewSceneTest, FitsRendersAndShowsTheResult) {
    PreviewFixture f;
    ASSERT_TRUE(f.host.ok);
    QSignalSpy rectangles(f.scene.get(), &Preview::CurrentRectangleChanged);
    f.view->ZoomFit();
    ASSERT_TRUE(f.settle());
    EXPECT_TRUE(f.view->fitMode());
    // Viewport 618 × 443 inside the frame; the label takes its own height.
    const double expected = PreviewView::fitZoom(620, 445, f.scene->labelSize().height(), 1200, 800);
    EXPECT_DOUBLE_EQ(f.scene->zoom(), expected);
    ASSERT_GT(rectangles.count(), 0);
    EXPECT_EQ(rectangles.last().first().toRectF(), QRectF(0, 0, 1200, 800));
    const QImage shot = f.grab();
    shot.save(grabFolder() + "/fit.png");
    const QPoint origin = f.scene->imageOrigin();
    EXPECT_GT(origin.x(), 0);
    // Grey around the picture, the picture itself not grey.
    EXPECT_EQ(QColor(shot.pixel(2, 2)), QColor(140, 140, 140));
    EXPECT_NE(QColor(shot.pixel(origin.x() + 100, origin.y() + 100)), QColor(140, 140, 140));
    // The drop shadow darkens the grey just beyond the picture's right edge.
    const int right = origin.x() + int(1200 * f.scene->zoom() + 0.5);
    // Adding 0.5 before the cut rounds to whole pixels: at a zoom of 0.5 the picture is 600 × 400,
    // and right and bottom name the first column and row beyond it.
    const int bottom = origin.y() + int(800 * f.scene->zoom() + 0.5);
    EXPECT_LT(qGray(shot.pixel(right + 1, origin.y() + 100)), 140);
    EXPECT_LT(qGray(shot.pixel(origin.x() + 100, bottom + 1)), 140);
    // The shadow is bounded: 14 pixels further down the backdrop has its plain grey again.
    EXPECT_EQ(qGray(shot.pixel(origin.x() + 100, bottom + 14)), 140);

    // 100 % and a pan: the visible part follows.
    f.view->ZoomOneToOne();
    ASSERT_TRUE(f.settle());
    EXPECT_FALSE(f.view->fitMode());
    EXPECT_DOUBLE_EQ(f.scene->zoom(), 1.0);
    f.grab().save(grabFolder() + "/one-to-one.png");
    // Centring on the bottom right corner would show area beyond the picture; the checks below
    // expect the visible part to end at the picture's edges instead.
    f.view->recenterView(1.0, 1.0);
    ASSERT_TRUE(f.settle());
    const QRectF seen = rectangles.last().first().toRectF();
    EXPECT_NEAR(seen.right(), 1200, 1.0);
    EXPECT_NEAR(seen.bottom(), 800, 1.0);
    // At 100 % a viewport 618 pixels wide can show only about half of the 1200 columns.
    EXPECT_LT(seen.width(), 700);
    f.grab().save(grabFolder() + "/one-to-one-corner.png");
}

TEST(PreviewSceneTest, SplitModesShowTheOriginalOverTheirHalf) {
    // A probe result of grey 200 beside the original; an odd picture height.
    PreviewFixture f;
    ASSERT_TRUE(f.host.ok);
    ProbeBehaviour probe;
    probe.grey = 200;
    ProbePipeline pipeline(&probe);
    f.scene->renderer().lowResTile().setPipelineOverride(&pipeline);
    f.scene->renderer().fullResTile().setPipelineOverride(&pipeline);
    // 401 / 800 makes the scaled picture exactly 401 rows high, so the halves cannot be equal and
    // the rounding of the middle row is tested. The geometry change also starts the pass that uses
    // the probe pipeline.
    f.view->setZoomLevel(401.0 / 800.0);
    ASSERT_TRUE(f.settle());
    const QPoint o = f.scene->imageOrigin();
    const int wp = int(std::floor(1200 * f.scene->zoom() + 0.5));
    const int hp = 401;
    // With hp = 401 the middle row is 200: HORIZONTAL has the original at row 199 and the result
    // at 201, leaving row 200 to the divider. The _BA modes swap the sides, so there the original
    // is looked for at the far edge.
    struct Case {
        SPLITMODE mode;
        QPoint original, result; // relative to the picture
    } cases[] = {
        {HORIZONTAL, {wp / 2, hp / 2 - 1}, {wp / 2, hp / 2 + 1}},
        {HORIZONTAL_BA, {wp / 2, hp - 1}, {wp / 2, hp / 2 - 1}},
        {VERTICAL, {wp / 2 - 1, hp / 2}, {wp / 2 + 1, hp / 2}},
        {VERTICAL_BA, {wp - 1, hp / 2}, {wp / 2 - 2, hp / 2}},
    };
    for (const Case& c : cases) {
        f.scene->setSplitMode(c.mode);
        // Only a repaint is awaited here, not another pass.
        QTest::qWait(20);
        const QImage shot = f.grab();
        shot.save(grabFolder() + QStringLiteral("/split-%1.png").arg(int(c.mode)));
        EXPECT_NE(QColor(shot.pixel(o + c.original)), QColor(200, 200, 200)) << c.mode;
        EXPECT_EQ(QColor(shot.pixel(o + c.result)), QColor(200, 200, 200)) << c.mode;
        // The divider at y + Hp/2 or x + Wp/2.
        const QPoint divider = (c.mode == HORIZONTAL || c.mode == HORIZONTAL_BA) ? QPoint(wp / 3, hp / 2)
                                                                                 : QPoint(wp / 2, hp / 3);
        // Qt::gray is (160, 160, 164), distinct from both the probe's 200 and the backdrop's 140,
        // so a missing divider cannot pass unnoticed.
        EXPECT_EQ(QColor(shot.pixel(o + divider)), QColor(Qt::gray)) << c.mode;
    }
    f.scene->setSplitMode(NO_SPLIT);
}

TEST(PreviewSceneTest, TransparencyShowsTheCheckerboard) {
    PreviewFixture f("star.tif");
    ASSERT_TRUE(f.host.ok);
    ASSERT_TRUE(f.host.adapter->pixelFormat(nullptr).hasAlpha);
    f.view->ZoomOneToOne();
    ASSERT_TRUE(f.settle());
    f.grab().save(grabFolder() + "/star-result.png");
    // The original shows the star over the backdrop.
    f.scene->setShowOriginal(true);
    QTest::qWait(20);
    const QImage shot = f.grab();
    shot.save(grabFolder() + "/star-checkerboard.png");
    // The star's clear corner shows both checkerboard colours.
    const QPoint o = f.scene->imageOrigin();
    // With the default 8-pixel squares, a block of 16 × 16 pixels contains both colours wherever
    // the pattern begins.
    QSet<QRgb> corner;
    for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 16; ++x)
            corner.insert(shot.pixel(o.x() + 2 + x, o.y() + 2 + y));
    EXPECT_TRUE(corner.contains(qRgb(204, 204, 204)));
    EXPECT_TRUE(corner.contains(qRgb(255, 255, 255)));
}

TEST(PreviewSceneTest, AFailedPassShowsOneBoxAndAChangeRendersAgain) {
    PreviewFixture f;
    ASSERT_TRUE(f.host.ok);
    ASSERT_TRUE(f.settle()); // the view's own first fit and its pass
    ProbeBehaviour probe;
    probe.failure = ProbeBehaviour::OutOfMemory;
    ProbePipeline pipeline(&probe);
    // Both tiles get the failing pipeline, and still just one box may appear for the pass.
    f.scene->renderer().lowResTile().setPipelineOverride(&pipeline);
    f.scene->renderer().fullResTile().setPipelineOverride(&pipeline);
    BoxCloser boxes;
    // The usage counts may already hold errors from elsewhere in the process, so the test compares
    // with this starting value.
    const int counted = uiUsageCounts().value("PreviewErrorDisplayed");
    f.restart();
    ASSERT_TRUE(waitFor([&] { return !boxes.texts.isEmpty(); }, 5000));
    QTest::qWait(50);
    // A repaint after the failure must not bring the box up again; the waits around it give a
    // second one time to appear.
    f.scene->update();
    QTest::qWait(50);
    ASSERT_EQ(boxes.texts.size(), 1);
    EXPECT_EQ(boxes.texts.first(),
              QStringLiteral("The filter ran out of available memory while rendering the preview image."));
    EXPECT_EQ(boxes.titles.first(), QStringLiteral("Lustrane")) << "every message box is titled alike";
    EXPECT_EQ(uiUsageCounts().value("PreviewErrorDisplayed"), counted + 1);

    // A changed parameter renders again.
    probe.failure = ProbeBehaviour::None;
    f.host.general->currentParameters().insert(fourCC("RndS"), 7);
    f.restart();
    ASSERT_TRUE(f.settle());
    EXPECT_EQ(boxes.texts.size(), 1);
}

TEST(StyleHelpersTest, FontSizesAreWrittenInPoints) {
    // Points are three quarters of pixels (72 / 96): 12 gives 9, 10 gives 7.5 and 14 gives 10.5,
    // so fractions must survive.
    struct Case {
        int pixels;
        const char* text;
    } cases[] = {{12, "QLabel { font-size:9pt; }"},
                 {10, "QLabel { font-size:7.5pt; }"},
                 {14, "QLabel { font-size:10.5pt; }"}};
    for (const Case& c : cases)
        EXPECT_EQ(fontSizeStyleSheet("QLabel", c.pixels, QString()), QString::fromLatin1(c.text));
    EXPECT_EQ(fontSizeStyleSheet("#a", 12, "color:red; "),
              QStringLiteral("#a { font-size:9pt; color:red; }"));
}

TEST(StyleHelpersTest, EveryMatteHasItsBrush) {
    ensureUiApplication();
    QSettings settings;
    struct Case {
        QVariant matte;
        QColor colour; // invalid: the checkerboard
    } cases[] = {
        {QVariant(), QColor()}, {0, QColor()},          {1, QColor(Qt::black)},
        {2, QColor(Qt::gray)},  {3, QColor(Qt::white)}, {4, QColor(0, 255, 255)},
    };
    for (const Case& c : cases) {
        if (c.matte.isValid())
            settings.setValue("FilterDialog/Preview Matte", c.matte);
        else
            settings.remove("FilterDialog/Preview Matte");
        // Red is none of the expected mattes, so a brush that was left untouched shows up as a
        // failure.
        QBrush brush(Qt::red);
        transparencyBackgroundBrush(brush);
        if (c.colour.isValid()) {
            EXPECT_EQ(brush.style(), Qt::SolidPattern);
            EXPECT_EQ(brush.color(), c.colour) << c.matte.toInt();
        } else {
            const QImage tile = brush.textureImage();
            // The tile holds two 8-pixel squares each way. The samples at (0, 0) and (12, 12) lie
            // on one diagonal and share a colour; (12, 2) and (2, 12) lie on the other.
            ASSERT_EQ(tile.size(), QSize(16, 16));
            EXPECT_EQ(QColor(tile.pixel(0, 0)), QColor(204, 204, 204));
            EXPECT_EQ(QColor(tile.pixel(12, 2)), QColor(255, 255, 255));
            EXPECT_EQ(QColor(tile.pixel(2, 12)), QColor(255, 255, 255));
            EXPECT_EQ(QColor(tile.pixel(12, 12)), QColor(204, 204, 204));
        }
    }
    // Another value leaves the brush alone.
    settings.setValue("FilterDialog/Preview Matte", 9);
    QBrush brush(Qt::red);
    transparencyBackgroundBrush(brush);
    EXPECT_EQ(brush.color(), QColor(Qt::red));
    settings.setValue("FilterDialog/Preview Checkerboard Size", 4);
    settings.setValue("FilterDialog/Preview Matte", 0);
    transparencyBackgroundBrush(brush);
    // The tile is twice the square size, so 4 gives 8 × 8.
    EXPECT_EQ(brush.textureImage().size(), QSize(8, 8));
    // Removes the whole group, since stored settings would otherwise reach later tests and runs.
    settings.remove("FilterDialog");
}

TEST(PreviewViewTest, ToolsSetDragModeAndCursor) {
    PreviewFixture f;
    ASSERT_TRUE(f.host.ok);
    PreviewView& v = *f.view;
    v.useHandDrag();
    EXPECT_EQ(v.dragMode(), QGraphicsView::ScrollHandDrag);
    EXPECT_EQ(v.viewport()->cursor().shape(), Qt::OpenHandCursor);
    v.useZoomTool();
    EXPECT_EQ(v.dragMode(), QGraphicsView::NoDrag);
    const QCursor zoomIn = v.viewport()->cursor();
    EXPECT_EQ(zoomIn.shape(), Qt::BitmapCursor);
    EXPECT_FALSE(zoomIn.pixmap().isNull()) << "the cursor picture comes from the resources";
    EXPECT_EQ(zoomIn.hotSpot(), QPoint(6, 5));
    // The space bar lends the hand; Alt the zoom-out tool; both give the chosen tool back.
    v.spacePressed();
    EXPECT_EQ(v.currentTool(), PreviewView::HandTool);
    v.spaceReleased();
    EXPECT_EQ(v.currentTool(), PreviewView::ZoomInTool);
    QTest::keyPress(&v, Qt::Key_Alt);
    EXPECT_EQ(v.currentTool(), PreviewView::ZoomOutTool);
    QTest::keyRelease(&v, Qt::Key_Alt);
    EXPECT_EQ(v.currentTool(), PreviewView::ZoomInTool);
    // Control is tried from the hand, as it lends the zoom-in tool, which would not show if that
    // tool were already chosen. The chosen tool itself stays the hand.
    v.useHandDrag();
    QTest::keyPress(&v, Qt::Key_Control);
    EXPECT_EQ(v.currentTool(), PreviewView::ZoomInTool);
    QTest::keyRelease(&v, Qt::Key_Control);
    EXPECT_EQ(v.currentTool(), PreviewView::HandTool);
    EXPECT_EQ(v.selectedTool(), PreviewView::HandTool);
}

TEST(PreviewViewTest, ZoomToolClicksStepAndDragsZoomToTheArea) {
    PreviewFixture f;
    ASSERT_TRUE(f.host.ok);
    PreviewView& v = *f.view;
    // The first pass has to end before the zoom, or the next settle() could take its signal for
    // that of the 100 % pass.
    ASSERT_TRUE(f.settle()); // the pass of the view's own fit
    v.ZoomOneToOne();
    ASSERT_TRUE(f.settle());
    ASSERT_DOUBLE_EQ(f.scene->zoom(), 1.0);
    v.useZoomTool();
    QSignalSpy geometry(&v, &PreviewView::geometryChanged);
    // A press and release within 5 pixels is a click: one step in.
    QTest::mousePress(v.viewport(), Qt::LeftButton, {}, QPoint(200, 200));
    // The release is 3 pixels right and 4 down from the press, and the zoom goes from 1.0 to the
    // next level, 2.0.
    QTest::mouseRelease(v.viewport(), Qt::LeftButton, {}, QPoint(203, 204));
    EXPECT_DOUBLE_EQ(f.scene->zoom(), 2.0);
    EXPECT_GE(geometry.count(), 1);
    // A larger drag zooms so that the dragged area (100 × 50 viewport pixels) fills the view.
    const double before = f.scene->zoom();
    QTest::mousePress(v.viewport(), Qt::LeftButton, {}, QPoint(100, 100));
    QTest::mouseMove(v.viewport(), QPoint(200, 150));
    QTest::mouseRelease(v.viewport(), Qt::LeftButton, {}, QPoint(200, 150));
    // With before = 2 the width allows 620 × 2 / 100 = 12.4 and the height 445 × 2 / 50 = 17.8.
    // The smaller wins, so that the whole area stays visible, and it is not rounded to a fixed
    // level.
    EXPECT_NEAR(f.scene->zoom(), std::min(620.0 * before / 100, 445.0 * before / 50), 0.1);
    EXPECT_FALSE(v.fitMode());
    ASSERT_TRUE(f.settle());
    f.grab().save(grabFolder() + "/zoom-tool-area.png");
}

TEST(PreviewSceneTest, TheProgressTimerStopsWhenThePassEnds) {
    PreviewFixture f;
    ASSERT_TRUE(f.host.ok);
    ASSERT_TRUE(f.settle());
    f.restart();
    // Called directly, with no turn of the event loop since restart(), so the timer is seen
    // running before the queued pass can begin and end.
    f.scene->RunFilterStep2();
    EXPECT_TRUE(f.scene->progressTimerActive());
    ASSERT_TRUE(f.settle());
    EXPECT_FALSE(f.scene->progressTimerActive());
}

TEST(PreviewSceneTest, DestroyingSceneAndViewMidPassEndsAtOnce) {
    // Probe and pipeline are declared outside the inner block because the render tasks keep
    // pointers to them; they must outlive the fixture.
    ProbeBehaviour probe;
    probe.rowDelayUs = 5000;
    ProbePipeline pipeline(&probe);
    QElapsedTimer clock;
    {
        PreviewFixture f;
        ASSERT_TRUE(f.host.ok);
        ASSERT_TRUE(f.settle());
        f.scene->renderer().lowResTile().setPipelineOverride(&pipeline);
        f.scene->renderer().fullResTile().setPipelineOverride(&pipeline);
        f.view->ZoomOneToOne();
        // A rendered row proves that the pass is under way. At 5 ms a row, 200 rows in one task
        // already take a second, so waiting for a whole pass would show in the time limit.
        ASSERT_TRUE(waitFor([&] { return probe.rowsRendered > 0; }));
        // Started as the last statement of the block, so the clock measures little more than the
        // fixture's destructors.
        clock.start();
    }
    EXPECT_LT(clock.elapsed(), 1000);
    // At 5 ms a row, a task still alive would raise the count within the 30 ms that follow.
    const int rows = probe.rowsRendered;
    QTest::qWait(30);
    EXPECT_EQ(probe.rowsRendered, rows);
}
