/*
 * Puts the thumbnail navigator and the preview side by side in one window, waits for a finished
 * pass and keeps the window open for the requested time. The scene reports its visible rectangle
 * to the navigator, the navigator recentres the view, and a geometry change in the view restarts
 * rendering. Further environment variables choose the sample, effect, zoom and split mode.
 */
#include "PreviewTestSupport.h"

#include "ui/preview/Preview.h"
#include "ui/preview/PreviewView.h"
#include "ui/preview/ThumbnailWidget.h"

#include <gtest/gtest.h>

#include <QHBoxLayout>
#include <QSignalSpy>
#include <QTest>
#include <QWidget>

using namespace lustrane;
using namespace lustrane::test;

// For a person's look at a real display: LUSTRANE_PREVIEW_LOOK_MS=4000 shows
// the preview of the landscape sample with Brick Wall beside its navigator
// for that long (run under Xvfb and take a screenshot meanwhile).
TEST(PreviewLookTest, ShowsTheSampleOnARealDisplay) {
    // An unset or non-numeric variable reads as 0, so either one skips the test.
    const int showMs = qEnvironmentVariableIntValue("LUSTRANE_PREVIEW_LOOK_MS");
    if (showMs <= 0)
        GTEST_SKIP() << "set LUSTRANE_PREVIEW_LOOK_MS to show the preview";
    PreviewHost host(qEnvironmentVariableIsSet("LUSTRANE_PREVIEW_LOOK_SAMPLE") ? "star.tif"
                                                                               : "landscape.jpg");
    ASSERT_TRUE(host.ok);
    ASSERT_TRUE(applySettingByName(*host.general, qEnvironmentVariableIsSet("LUSTRANE_PREVIEW_LOOK_EFFECT")
                                                      ? qEnvironmentVariable("LUSTRANE_PREVIEW_LOOK_EFFECT")
                                                      : QStringLiteral("Brick Wall")));
    QWidget window;
    window.setWindowTitle("Lustrane 7 preview");
    auto* layout = new QHBoxLayout(&window);
    auto* navigator = new ThumbnailWidget(host.adapter.get(), host.general, 260);
    // Declared after its parent window, so it is destroyed first and leaves the window's child
    // list before the window deletes its children.
    Preview scene(&window, host.adapter.get(), host.general);
    auto* view = new PreviewView(host.adapter.get(), &scene);
    layout->addWidget(navigator, 0, Qt::AlignTop);
    layout->addWidget(view, 1);
    QObject::connect(&scene, &Preview::CurrentRectangleChanged, navigator,
                     &ThumbnailWidget::setCurrentRectangle);
    QObject::connect(navigator, &ThumbnailWidget::viewRecentered, view, &PreviewView::recenterView);
    // The running pass is aborted at once; the new one starts from the event loop 10 ms later.
    // With the scene as context, the timer cannot fire into a destroyed scene.
    QObject::connect(view, &PreviewView::geometryChanged, &scene, [&] {
        scene.abortRendering();
        QTimer::singleShot(10, &scene, &Preview::RunFilterStep1);
    });
    window.resize(1240, 760);
    window.move(0, 0);
    window.show();
    view->useHandDrag();
    // One spy serves both waits: the first pass brings the count to 1, and the pass after the zoom
    // must raise it above 1.
    QSignalSpy done(&scene, &Preview::PreviewProcessingDone);
    ASSERT_TRUE(waitFor([&] { return done.count() > 0; }));
    if (qEnvironmentVariableIsSet("LUSTRANE_PREVIEW_LOOK_ZOOM")) {
        view->setZoomLevel(qEnvironmentVariable("LUSTRANE_PREVIEW_LOOK_ZOOM").toDouble());
        view->recenterView(0.3, 0.4);
        ASSERT_TRUE(waitFor([&] { return done.count() > 1; }));
    }
    if (qEnvironmentVariableIsSet("LUSTRANE_PREVIEW_LOOK_SPLIT"))
        scene.setSplitMode(SPLITMODE(qEnvironmentVariableIntValue("LUSTRANE_PREVIEW_LOOK_SPLIT")));
    QTest::qWait(showMs);
}
