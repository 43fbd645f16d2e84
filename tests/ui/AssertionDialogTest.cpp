/*
 * Checks the box shown for a failed assertion: its text, how No silences the later ones, and how
 * long a worker waits for it. HookScope installs the hook, and AssertionBoxAnswerer clicks the
 * boxes from a timer while the failing call has yet to return. HookScope has to come first in a
 * test, as it creates the application that the timer needs. Boxes for pool threads appear only
 * while the main thread handles events, so the tests wait with waitFor().
 */
#include "PreviewTestSupport.h"

#include "app/AssertionHandler.h"
#include "ui/common/AssertionDialog.h"
#include "ui/preview/TileRenderer.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>
#include <QtConcurrent>

#include <memory>

using namespace lustrane;
using namespace lustrane::test;

namespace {

// Answers every assertion box that opens, and keeps what it said.
class AssertionBoxAnswerer {
public:
    // The timer fires within the event loop the box itself runs, which is how a click can come
    // while the main thread is inside it. The answer must be one of the box's buttons.
    explicit AssertionBoxAnswerer(QMessageBox::StandardButton answer) {
        m_timer.setInterval(10);
        QObject::connect(&m_timer, &QTimer::timeout, [this, answer] {
            auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            if (!box || box->objectName() != "FailedAssertionBox")
                return;
            // Read before the click, because the click closes the box.
            texts << box->text();
            titles << box->windowTitle();
            informative << box->informativeText();
            buttons = box->buttons().size();
            box->button(answer)->click();
        });
        m_timer.start();
    }
    QStringList texts;
    QStringList titles;
    QStringList informative;
    int buttons = 0;

private:
    QTimer m_timer;
};

// Resets the dialogs before installing the hook, so that a No given in an earlier test of the same
// process does not silence this one. The destructor puts the logging handler back, so later
// failures open no box.
struct HookScope {
    HookScope() {
        ensureUiApplication();
        resetFailedAssertionDialogs();
        installFailedAssertionHook();
        window = std::make_unique<QWidget>();
        window->resize(100, 100);
        window->show();
    }
    ~HookScope() {
        AssertionHandler::install(&AssertionHandler::logToDebugOutput);
        resetFailedAssertionDialogs();
    }
    std::unique_ptr<QWidget> window;
};

} // namespace

TEST(AssertionDialogTest, MainAndPoolThreadsEachShowOneBoxAndNoStopsTheRest) {
    HookScope scope;
    {
        // Lives only in this block: its timer must be gone before the answerer for No starts, or
        // both would reach for the same box.
        AssertionBoxAnswerer yes(QMessageBox::Yes);
        AssertionHandler::fail("a.cpp", 12, "main");
        ASSERT_EQ(yes.texts.size(), 1);
        EXPECT_EQ(yes.texts.first(), "Assertion failed on line 12 in file a.cpp (function main).");
        EXPECT_EQ(yes.informative.first(), "Continue viewing failed assertions?");
        EXPECT_EQ(yes.titles.first(), QCoreApplication::applicationName()) << "titled as the program";
        EXPECT_EQ(yes.buttons, 2) << "no Debugger button without a debugger";
        // Blocking on the future here would stop the thread that has to show the box.
        QFuture<void> worker = QtConcurrent::run([] { AssertionHandler::fail("b.cpp", 3, "worker"); });
        ASSERT_TRUE(waitFor([&] { return worker.isFinished(); }, 5000));
        ASSERT_EQ(yes.texts.size(), 2);
        EXPECT_EQ(yes.texts.last(), "Assertion failed on line 3 in file b.cpp (function worker).");
    }
    AssertionBoxAnswerer no(QMessageBox::No);
    QFuture<void> worker = QtConcurrent::run([] { AssertionHandler::fail("c.cpp", 4, "worker"); });
    ASSERT_TRUE(waitFor([&] { return worker.isFinished(); }, 5000));
    EXPECT_EQ(no.texts.size(), 1);
    EXPECT_FALSE(failedAssertionDialogsOn());
    AssertionHandler::fail("d.cpp", 5, "main");
    QFuture<void> later = QtConcurrent::run([] { AssertionHandler::fail("e.cpp", 6, "worker"); });
    ASSERT_TRUE(waitFor([&] { return later.isFinished(); }, 5000));
    // Three timer intervals, enough for a stray box to be noticed and counted.
    QTest::qWait(30);
    EXPECT_EQ(no.texts.size(), 1) << "No stops every later box";
}

// Destroying the renderer makes the main thread wait for its tasks, while a failing task waits for
// the main thread to show a box. Only the limit on the worker's wait ends this, so the test
// measures how long the destructor takes.
TEST(AssertionDialogTest, AWorkerFailingWhileTheRendererIsDestroyedEndsWithinTheBound) {
    HookScope scope;
    PreviewHost host;
    ASSERT_TRUE(host.ok);
    ASSERT_TRUE(applySettingByName(*host.general, "Brick Wall"));
    ProbeBehaviour probe;
    // Two milliseconds a row keep tasks busy long enough for the failure to be armed while one
    // runs.
    probe.rowDelayUs = 2000;
    ProbePipeline pipeline(&probe);
    AssertionBoxAnswerer yes(QMessageBox::Yes);
    QElapsedTimer clock;
    {
        TileRenderer renderer(host.adapter.get(), host.general);
        // The probe, pipeline and answerer are declared outside this block because the renderer's
        // tasks use the first two until its destructor ends, and the box is answered after that.
        renderer.lowResTile().setPipelineOverride(&pipeline);
        renderer.fullResTile().setPipelineOverride(&pipeline);
        QPoint offset;
        renderer.SetView(offset, QRectF(0, 0, 1200, 800), QRectF(0, 0, 1200, 800), QRectF(0, 0, 1200, 800),
                         1.0);
        renderer.Step1();
        ASSERT_TRUE(waitFor([&] { return probe.rowsRendered > 0; }));
        // The next row fails an assertion while the main thread waits for the tasks.
        probe.failAssertion = true;
        // Started just before the block ends, so it times little more than the destructor.
        clock.start();
    }
    EXPECT_FALSE(probe.failAssertion) << "no task failed";
    // The 2000 ms on top of the worker's limit are for finishing the remaining work.
    EXPECT_LT(clock.elapsed(), kAssertionWaitMs + 2000);
    // The worker gave up waiting; the main thread still shows its box once it is free.
    EXPECT_TRUE(waitFor([&] { return yes.texts.size() == 1; }, 5000));
}
