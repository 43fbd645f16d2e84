/*
 * Exercises the small choice controls from both sides: values pushed in through SetValueWithKey,
 * and edits made as a user would make them. A ProtocolLog bound to a control records V for a
 * reported value and U for the undo step that follows, and separately lists pushes the control
 * could not read. The rule checked for each keyed control is that a push changes what is shown
 * without any V or U, a push under another key changes nothing, and a user edit gives exactly
 * "VU". The roll-up section has no key or value, so its test looks only at icon sizes and margins.
 */
#include "ControlsTestSupport.h"

#include "ui/controls/ChoiceControls.h"
#include "ui/controls/RadioGroupControl.h"
#include "ui/controls/widgets/VTRollUpControl.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>
#include <QToolBar>
#include <QVBoxLayout>

#include <gtest/gtest.h>

namespace lustrane {
namespace {

using test::ProtocolLog;

constexpr int kChoiceKey = 777;

TEST(ListBoxControlTest, PushesSelectSilentlyAndAUserPickReportsThenAsksForAStep) {
    test::ensureControlsApplication();
    ListBoxControl list(kChoiceKey, "Kind", "tip");
    list.AddItem(1001, "One");
    list.AddItem(1002, "Two");
    list.AddItem(1003, "Three");
    ProtocolLog log(&list);
    // Two kinds of bad push look alike on screen but not in the log. 555555 is a readable number
    // that no item carries, so the list falls back to index 0 quietly; "x" is no number, so it
    // falls back and is also listed as unreadable.
    struct Case {
        QVariant pushed;
        int index;
        bool unreadable;
    } cases[] = {{1003, 2, false}, {1002, 1, false}, {555555, 0, false}, {QStringLiteral("x"), 0, true}};
    for (const Case& c : cases) {
        list.SetValueWithKey(kChoiceKey, c.pushed);
        EXPECT_EQ(c.index, list.comboBox()->currentIndex()) << c.pushed.toString();
        EXPECT_EQ(c.unreadable ? 1 : 0, log.unreadable.size());
        log.clear();
    }
    // The list stands at index 0 after the last case, so had the foreign key been accepted, 1003
    // would have moved it to index 2.
    list.SetValueWithKey(kChoiceKey + 1, 1003);
    EXPECT_EQ(0, list.comboBox()->currentIndex());
    EXPECT_TRUE(log.events.isEmpty());
    // A user pick: the combo box reports the index change, then the activation.
    list.comboBox()->setCurrentIndex(2);
    // QComboBox emits activated only for a real user choice, not for setCurrentIndex, so the test
    // emits it by hand. The index change yields the V and the activation the U, in that order.
    emit list.comboBox()->activated(2);
    EXPECT_EQ(QStringLiteral("VU"), log.sequence());
    EXPECT_EQ(1003, log.last.toInt());
}

TEST(CheckboxControlTest, PushesDoNotEchoAndAClickReportsOnce) {
    test::ensureControlsApplication();
    CheckboxControl box(kChoiceKey, "Seamless", "tip");
    ProtocolLog log(&box);
    for (const QVariant& v :
         {QVariant(true), QVariant(false), QVariant(QStringLiteral("true")), QVariant(1)}) {
        box.SetValueWithKey(kChoiceKey, v);
        EXPECT_EQ(v.toBool(), box.checkBox()->isChecked()) << v.toString();
    }
    // The last value of the loop was 1, so the box is checked here and a push of false that got
    // through would show.
    box.SetValueWithKey(kChoiceKey + 1, false);
    EXPECT_TRUE(box.checkBox()->isChecked());
    EXPECT_TRUE(log.events.isEmpty()) << "the old echo of a push is gone";
    EXPECT_TRUE(log.unreadable.isEmpty());
    // QVariant::toBool gives true for a text such as "maybe", so the control must check the text
    // itself to end up unchecked and report it.
    box.SetValueWithKey(kChoiceKey, QStringLiteral("maybe"));
    EXPECT_FALSE(box.checkBox()->isChecked());
    EXPECT_EQ(1, log.unreadable.size());
    box.show();
    QTest::mouseClick(box.checkBox(), Qt::LeftButton);
    EXPECT_EQ(QStringLiteral("VU"), log.sequence());
    EXPECT_EQ(QVariant(true), log.last);
}

// A shown window with a seed control and a second edit field, which exists only to take the focus
// away. The layout gives both widgets to the window, so they die with it and the raw pointers are
// valid as long as the fixture.
struct SeedFixture {
    SeedFixture() {
        window.resize(200, 40);
        control = new RandomSeedControl(kChoiceKey);
        other = new QLineEdit;
        auto* layout = new QVBoxLayout(&window);
        layout->addWidget(control);
        layout->addWidget(other);
        window.show();
        // Focus changes reach the widgets only in the active window; without this the commits on
        // focus loss would not happen.
        QApplication::setActiveWindow(&window);
    }
    // Members are built in declaration order, and a QWidget needs a running QApplication, so this
    // member must stay ahead of the window.
    struct Application {
        Application() { test::ensureControlsApplication(); }
    } application;
    QWidget window;
    RandomSeedControl* control;
    QLineEdit* other;
};

TEST(RandomSeedControlTest, TypedSeedsCommitOnFocusLossOrReturnWhenTheyDiffer) {
    SeedFixture f;
    ProtocolLog log(f.control);
    f.control->SetValueWithKey(kChoiceKey, 42);
    EXPECT_EQ(QStringLiteral("42"), f.control->editBox()->text());
    // The rows share one control and build on each other: the first three must leave the seed at
    // 42, the fourth moves it to 137 and the fifth to 9999. The last row also shows that the upper
    // end of the range is accepted.
    struct Case {
        const char* typed;
        bool byReturn;
        QString events;
        QString shown;
    } cases[] = {
        {"42", false, "", "42"},    // the seed it already has
        {"0", false, "", "42"},     // out of range: the seed comes back
        {"", true, "", "42"},       // empty
        {"137", true, "VU", "137"}, // Return alone commits
        {"9999", false, "VU", "9999"},
    };
    for (const Case& c : cases) {
        log.clear();
        f.control->editBox()->setFocus();
        f.control->editBox()->clear();
        QTest::keyClicks(f.control->editBox(), c.typed);
        // Return leaves the focus in the edit box, so that row shows a commit without any focus
        // loss.
        if (c.byReturn)
            QTest::keyClick(f.control->editBox(), Qt::Key_Return);
        else
            f.other->setFocus();
        EXPECT_EQ(c.events, log.sequence()) << c.typed;
        EXPECT_EQ(c.shown, f.control->editBox()->text()) << c.typed;
    }
    // A push of another key and an unreadable push.
    log.clear();
    f.control->SetValueWithKey(kChoiceKey + 1, 5);
    f.control->SetValueWithKey(kChoiceKey, QStringLiteral("seed"));
    EXPECT_TRUE(log.events.isEmpty());
    EXPECT_EQ(1, log.unreadable.size());
    // An unreadable push does not keep the old 9999: the control falls back to seed 1.
    EXPECT_EQ(QStringLiteral("1"), f.control->editBox()->text());
}

TEST(RandomSeedControlTest, DrawnSeedsCoverTheWholeRangeAndAlwaysReport) {
    SeedFixture f;
    ProtocolLog log(f.control);
    // A fixed generator seed makes the run repeatable. With 100000 draws from 9999 values, a given
    // end of the range would be missed with a chance of about e^-10, so both ends can be expected.
    f.control->generator().setSeed(1);
    int lowest = 1 << 30, highest = 0;
    for (int i = 0; i < 100000; ++i) {
        f.control->OnButtonPressed();
        lowest = std::min(lowest, f.control->seed());
        highest = std::max(highest, f.control->seed());
    }
    EXPECT_EQ(1, lowest);
    EXPECT_EQ(9999, highest);
    // Two events for each of the 100000 draws, which includes draws that happen to repeat the seed
    // before them. Typed seeds differ here: retyping the current one reports nothing.
    EXPECT_EQ(200000, log.events.size());
    EXPECT_EQ(QStringLiteral("VUVU"), log.sequence().left(4));
    log.clear();
    QTest::mouseClick(f.control->button(), Qt::LeftButton);
    EXPECT_EQ(QStringLiteral("VU"), log.sequence());
    EXPECT_EQ(QString::number(log.last.toInt()), f.control->editBox()->text());
}

// The grid is three columns by two rows and fills row by row, so the fourth button, value 40,
// starts the second row at (1, 0). A seventh button finds no cell and is not kept.
TEST(RadioGroupControlTest, ButtonsFillTheGridAndAClickIsOneStep) {
    test::ensureControlsApplication();
    RadioGroupControl group(kChoiceKey, "Placement", "tip", 3, 2);
    for (int v = 1; v <= 7; ++v)
        group.AddButton(v * 10, QStringLiteral("B%1").arg(v), QString());
    auto* grid = group.findChild<QGridLayout*>();
    ASSERT_TRUE(grid);
    EXPECT_EQ(group.button(40), grid->itemAtPosition(1, 0)->widget());
    EXPECT_EQ(nullptr, group.button(70)) << "six cells take six buttons";
    ProtocolLog log(&group);
    EXPECT_FALSE(group.button(10)->isChecked());
    group.SetValueWithKey(kChoiceKey, 20);
    // No button has the value 99. That push is readable, so it is not logged, and the button for
    // 20 stays checked.
    group.SetValueWithKey(kChoiceKey, 99);
    group.SetValueWithKey(kChoiceKey + 1, 30);
    EXPECT_TRUE(group.button(20)->isChecked());
    EXPECT_TRUE(log.events.isEmpty());
    group.SetValueWithKey(kChoiceKey, QStringLiteral("none"));
    EXPECT_EQ(1, log.unreadable.size());
    group.show();
    QTest::mouseClick(group.button(50), Qt::LeftButton);
    EXPECT_EQ(QStringLiteral("VU"), log.sequence());
    EXPECT_EQ(50, log.last.toInt());
    log.clear();
    QTest::mouseClick(group.button(50), Qt::LeftButton);
    EXPECT_TRUE(log.events.isEmpty()) << "the checked button again";
}

TEST(VTRollUpControlTest, ToolBarIconsGrowPerAxisAndLayoutsDropTheOuterMargins) {
    test::ensureControlsApplication();
    // The tool bar starts with 16 by 16 icons and takes the larger width and the larger height
    // separately: 40x20 followed by 20x60 gives 40x60, a size neither icon has. A 300x300 icon is
    // held to 100x100, and an action without an icon changes nothing.
    VTRollUpControl section("Effect", 18, 7, nullptr);
    QToolBar* bar = section.titleToolBar();
    EXPECT_EQ(QSize(16, 16), bar->iconSize());
    QAction plain("plain");
    section.AddToolBarAction(&plain);
    EXPECT_EQ(QSize(16, 16), bar->iconSize());
    auto iconOf = [](QSize size) {
        QPixmap pixmap(size);
        pixmap.fill(Qt::red);
        return QIcon(pixmap);
    };
    QAction wide(iconOf(QSize(40, 20)), "wide"), tall(iconOf(QSize(20, 60)), "tall"),
        huge(iconOf(QSize(300, 300)), "huge");
    section.AddToolBarAction(&wide);
    section.AddToolBarAction(&tall);
    EXPECT_EQ(QSize(40, 60), bar->iconSize());
    section.AddToolBarAction(&huge);
    EXPECT_EQ(QSize(100, 100), bar->iconSize());

    auto* outer = qobject_cast<QVBoxLayout*>(section.layout());
    section.AddWidget(new QWidget);
    EXPECT_EQ(QMargins(3, 3, 3, 3), outer->contentsMargins());
    // Widgets alone leave the outer margin at 3. Once a nested layout is added it drops to 0, and
    // the widget added afterwards does not bring it back.
    section.AddLayout(new QVBoxLayout);
    section.AddWidget(new QWidget);
    EXPECT_EQ(QMargins(0, 0, 0, 0), outer->contentsMargins());
    section.GrowContentsMargins(3);
    EXPECT_EQ(QMargins(3, 3, 3, 3), section.frame()->contentsMargins());
    EXPECT_EQ(QStringLiteral("RollUpFrame"), section.frame()->objectName());
}

} // namespace
} // namespace lustrane
