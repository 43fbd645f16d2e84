#include "LinkApplication.h"

#include "link/HostGoneBox.h"

#include <gtest/gtest.h>

#include <QElapsedTimer>
#include <QMainWindow>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QTest>

#include <memory>

using namespace lustrane::link;
using linktest::ensureApplication;

namespace {

const QString kHostGoneText = QStringLiteral("An unexpected error has occurred.  The filter will now exit.");

} // namespace

// The box over the window (the active one, else the filter window): the product's title, the
// text, one OK; it goes by itself when nobody answers, at once when someone does or when its
// window goes, and says that it went exactly once in every case.
TEST(HostGoneBoxTest, SaysItOverTheWindowAndGoesByItselfOrWhenAnswered) {
    ensureApplication();
    enum Ending { Unanswered, Answered, WindowClosed, OtherWindowActive };
    for (const Ending ending : {Unanswered, Answered, WindowClosed, OtherWindowActive}) {
        SCOPED_TRACE(int(ending));
        // The filter window; with the host's window in front none of ours is active.
        auto window = std::make_unique<QMainWindow>();
        window->resize(200, 100);
        window->show();
        QApplication::setActiveWindow(ending == OtherWindowActive ? nullptr : window.get());
        int closed = 0;
        QElapsedTimer clock;
        clock.start();
        QPointer<QMessageBox> box = showHostGoneBox(kHostGoneText, 400, [&] { ++closed; });
        ASSERT_TRUE(box);
        EXPECT_TRUE(box->isVisible());
        EXPECT_EQ(box->windowTitle(), "Lustrane");
        EXPECT_EQ(box->text(), kHostGoneText);
        EXPECT_EQ(box->icon(), QMessageBox::Critical);
        EXPECT_EQ(box->standardButtons(), QMessageBox::Ok);
        EXPECT_EQ(box->parentWidget(), window.get());
        EXPECT_TRUE(box->isModal());
        switch (ending) {
        case Unanswered:
            QTest::qWait(200);
            EXPECT_EQ(closed, 0) << "still waiting for an answer";
            EXPECT_TRUE(QTest::qWaitFor([&] { return closed > 0; }, 3000));
            EXPECT_GE(clock.elapsed(), 400);
            break;
        case Answered:
            box->button(QMessageBox::Ok)->click();
            EXPECT_EQ(closed, 1);
            EXPECT_LT(clock.elapsed(), 400);
            break;
        case WindowClosed:
        case OtherWindowActive:
            window.reset();
            EXPECT_EQ(closed, 1);
            break;
        }
        // It is gone, and its own timer with it.
        EXPECT_TRUE(QTest::qWaitFor([&] { return box.isNull(); }, 1000));
        QTest::qWait(500);
        EXPECT_EQ(closed, 1);
    }
}
