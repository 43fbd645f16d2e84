#include "WindowTestSupport.h"

#include <QShortcut>
#include <QTest>

using namespace lustrane;
using namespace lustrane::test;

namespace {

class WindowUndo : public WindowFixture {
protected:
    // Sets the key to the value as a control would, then asks for a step as it would at the end of its
    // gesture.
    void edit(int value, bool record = true) {
        window->OnUIParameterChanged(key, value);
        if (record)
            window->AddStepToUndoStack();
    }
    int current() { return general->currentParameters().value(key).toInt(); }
    QList<int> steps() {
        QList<int> values;
        for (const ParameterMap& step : window->undoSteps())
            values << step.value(key).toInt();
        return values;
    }
    int key = 0;
};

} // namespace

TEST_F(WindowUndo, StepsUndoRedoAndBranching) {
    open({copySample("landscape.jpg")}, "Brick Wall");
    key = intKeyOfEffect();
    ASSERT_NE(key, 0);
    const int opening = current();
    // The opening setting is the base step.
    ASSERT_EQ(window->undoSteps().size(), 1);
    EXPECT_EQ(steps(), QList<int>{opening});

    // A = opening; B, C, D, E; two undos (current C); a change F: A, B, C, F.
    const int B = opening + 1, C = opening + 2, D = opening + 3, E = opening + 4, F = opening + 7;
    for (int v : {B, C, D, E})
        edit(v);
    EXPECT_EQ(steps(), (QList<int>{opening, B, C, D, E}));
    window->Undo();
    window->Undo();
    EXPECT_EQ(current(), C);
    EXPECT_EQ(window->stepsUndone(), 2);
    // A step asked for without a change keeps both redo steps.
    window->AddStepToUndoStack();
    EXPECT_EQ(window->undoSteps().size(), 5);
    window->Redo();
    EXPECT_EQ(current(), D);
    window->Undo();
    edit(F);
    EXPECT_EQ(steps(), (QList<int>{opening, B, C, F}));
    EXPECT_EQ(window->stepsUndone(), 0);

    // Redo right after a new step, and undo past the base, change nothing.
    window->Redo();
    EXPECT_EQ(current(), F);
    for (int i = 0; i < 3; ++i)
        window->Undo();
    EXPECT_EQ(current(), opening);
    window->Undo();
    EXPECT_EQ(current(), opening) << "the opening setting comes back and stays";
    EXPECT_FALSE(general->currentParameters().value(keys::SettingModified).toBool());
}

TEST_F(WindowUndo, UndoFirstReturnsToTheLastStep) {
    open({copySample("landscape.jpg")}, "Brick Wall");
    key = intKeyOfEffect();
    const int opening = current();
    edit(opening + 1);
    edit(opening + 2, false); // changed, no step asked for yet
    window->Undo();
    EXPECT_EQ(current(), opening + 1) << "the change since the last step goes first";
    window->Redo();
    EXPECT_EQ(current(), opening + 2) << "and redo brings it back";
    window->Undo();
    window->Undo();
    EXPECT_EQ(current(), opening);
}

TEST_F(WindowUndo, ShortcutsReachUndoRedoAndNeutral) {
    open({copySample("landscape.jpg")}, "Brick Wall");
    key = intKeyOfEffect();
    const int opening = current();
    edit(opening + 5);
    QApplication::setActiveWindow(window.get());
    window->previewView()->setFocus();
    QTest::keyClick(window->previewView(), Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(current(), opening);
    QTest::keyClick(window->previewView(), Qt::Key_Y, Qt::ControlModifier);
    EXPECT_EQ(current(), opening + 5);
    // F5: the effect's registered defaults, unmodified, no tree selection.
    QTest::keyClick(window->previewView(), Qt::Key_F5);
    EXPECT_EQ(general->currentParameters().value(key), parameterDefault(key));
    EXPECT_EQ(general->currentParameters().value(keys::FilterMode).toInt(), codes::BrickWall);
    EXPECT_FALSE(general->currentParameters().value(keys::SettingModified).toBool());
    EXPECT_TRUE(window->factoryTree()->selectedItems().isEmpty());
    // The reset records no step of its own, yet undo and redo go either side of it.
    QTest::keyClick(window->previewView(), Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(current(), opening + 5);
    QTest::keyClick(window->previewView(), Qt::Key_Y, Qt::ControlModifier);
    EXPECT_EQ(general->currentParameters().value(key), parameterDefault(key));
    // Ctrl+L before anything was accepted with OK: the neutral setting, as F5 gave.
    const ParameterMap before = general->currentParameters();
    QTest::keyClick(window->previewView(), Qt::Key_L, Qt::ControlModifier);
    EXPECT_EQ(general->currentParameters(), before);
}

TEST_F(WindowUndo, FirstChangeMarksModifiedOnceAndClearsTheTrees) {
    open({copySample("landscape.jpg")}, "Brick Wall");
    key = intKeyOfEffect();
    window->factoryTree()->SelectSetting(general->currentParameters().value(keys::SettingCategory).toString(),
                                         general->currentParameters().value(keys::SettingName).toString(),
                                         false);
    uiUsageCounts().remove("ParamModified");
    edit(current() + 1, false);
    EXPECT_TRUE(general->currentParameters().value(keys::SettingModified).toBool());
    EXPECT_EQ(window->factoryTree()->currentItem(), nullptr);
    EXPECT_TRUE(window->windowTitle().contains(" (modified) [")) << window->windowTitle().toStdString();
    edit(current() + 1, false);
    EXPECT_EQ(uiUsageCounts().value("ParamModified"), 1);
    // The image's own setting is written when the window leaves it (another image, OK), not per edit.
    EXPECT_NE(adapter->imageSettings(adapter->currentImageIndex()).value(key).toInt(), current());
}

// Each recorded step lets the next edit be counted by effect and parameter, once; the step
// the window opens with is one of them, an undo is none.
TEST_F(WindowUndo, EachRecordedStepLetsTheNextEditBeCountedInDetail) {
    open({copySample("landscape.jpg")}, "Brick Wall");
    key = intKeyOfEffect();
    ASSERT_FALSE(parameterDisplayName(key).isEmpty());
    const QString detail = "ParamModified:BrickWall-" + parameterDisplayName(key);
    uiUsageCounts().remove(detail);
    const int opening = current();
    edit(opening + 1, false);
    EXPECT_EQ(uiUsageCounts().value(detail), 1);
    edit(opening + 2);
    EXPECT_EQ(uiUsageCounts().value(detail), 1) << "a gesture's later edits are not counted";
    edit(opening + 3);
    EXPECT_EQ(uiUsageCounts().value(detail), 2);
    window->Undo();
    edit(opening + 4, false);
    EXPECT_EQ(uiUsageCounts().value(detail), 3) << "armed by the step before the undo";
    window->Undo();
    edit(opening + 5, false);
    EXPECT_EQ(uiUsageCounts().value(detail), 3) << "an undo arms nothing";
}
