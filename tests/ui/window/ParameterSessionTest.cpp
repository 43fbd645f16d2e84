/*
 * Drives one ParameterSession through edits, control updates, undo, snapshots and usage counts,
 * and listens to its signals. An edit goes through change() into the session's map, and addStep()
 * then records the map as an undo step. The host's copy of the image setting is read separately,
 * to show that the session leaves it alone. Signals are mostly caught by lambdas that act as
 * controls and answer back while the session is still sending, since several rules hold only
 * during such a call. The usage counts and the armed flag are shared beyond the session, so tests
 * that need a known start reset them.
 */
#include "tests/ui/UiTestSupport.h"

#include "filter/Filter.h"
#include "filter/ParameterRegistry.h"
#include "ui/common/UsageMaps.h"
#include "ui/window/ParameterSession.h"

#include <QSignalSpy>

#include <algorithm>

#include <gtest/gtest.h>

using namespace lustrane;
using namespace lustrane::test;

namespace {

// The session over the filter service of one sample, with Brick Wall's defaults loaded.
class ParameterSessionTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(host.ok);
        ParameterMap map = newParameterMap();
        for (std::int32_t k : parameterKeysOfEffect(codes::BrickWall))
            map.insert(k, parameterDefault(k));
        map.insert(keys::FilterMode, codes::BrickWall);
        // The setting must start unmodified, or the first edit of a test would not count as the
        // first.
        map.insert(keys::SettingModified, false);
        ASSERT_EQ(host.general->loadSetting(map), 0);
        // Takes the effect's first parameter of type 2 as the one the tests edit; value() and
        // stored() read it as an integer. The zero start value of key means none was found.
        for (std::int32_t k : parameterKeysOfEffect(codes::BrickWall))
            if (parameterType(k) == 2 && !key)
                key = k;
        ASSERT_NE(key, 0);
    }
    // value() reads the session's own map and stored() the host's setting for the current image.
    // Comparing the two shows whether an edit has reached the host.
    int value() { return session.map().value(key).toInt(); }
    int stored() { return host.adapter->imageSettings(host.adapter->currentImageIndex()).value(key).toInt(); }
    bool filterMarksModified() { return host.general->filter()->isModified(codes::BrickWall); }
    void edit(int v) {
        session.change(key, v);
        session.addStep();
    }

    // The session is built from the host's pointers, so the host must be declared before it; it is
    // then also destroyed after it.
    PreviewHost host;
    ParameterSession session{host.general, host.adapter.get()};
    int key = 0;
};

} // namespace

TEST_F(ParameterSessionTest, EachEditIsSaidOnceAfterTheMapHoldsItAndTheHostIsLeftToTheBatch) {
    struct Heard {
        int key;
        int value, inMap, withHost;
    };
    QList<Heard> heard;
    // The map and the host are read inside the handler, so each entry shows what they held at the
    // moment of the signal and not after change() returned.
    QObject::connect(&session, &ParameterSession::changed, [&](int k, const QVariant& v) {
        heard.append({k, v.toInt(), value(), stored()});
    });
    const int v = value() + 3;
    const int before = stored();
    session.change(key, v);
    ASSERT_EQ(heard.size(), 1);
    EXPECT_EQ(heard[0].key, key);
    EXPECT_EQ(heard[0].value, v);
    EXPECT_EQ(heard[0].inMap, v);
    EXPECT_EQ(heard[0].withHost, before) << "the image's own setting is written on a switch or OK";

    // The way back: each key once, in ascending order. A control's echo is said, but it
    // writes nothing and marks nothing.
    heard.clear();
    // The edit above set the flag. It is cleared so that an echo which wrongly marks the setting
    // would show.
    session.setModified(false);
    QList<int> pushed;
    // Plays a control that answers a pushed value with a different one. The offset of 50 makes a
    // wrongly stored echo visible: the signal carries v + 50 while the map must keep v.
    QObject::connect(&session, &ParameterSession::pushed, [&](int k, const QVariant&) {
        pushed.append(k);
        if (k == key)
            session.change(key, v + 50);
    });
    session.pushToControls();
    QList<int> ascending = session.map().keys();
    EXPECT_EQ(pushed, ascending);
    ASSERT_EQ(heard.size(), 1);
    EXPECT_EQ(heard[0].value, v + 50);
    EXPECT_EQ(value(), v);
    EXPECT_EQ(stored(), before);
    EXPECT_FALSE(session.isModified());
    EXPECT_FALSE(session.copying());

    // When the image's setting is due, the session says so once, with the map.
    QList<int> due;
    QObject::connect(&session, &ParameterSession::imageSettingDue,
                     [&](const ParameterMap& setting) { due.append(setting.value(key).toInt()); });
    session.storeForCurrentImage();
    EXPECT_EQ(due, QList<int>{v});
    // The session only announces the setting; the host's copy stays as it was, so writing it is
    // left to whoever listens.
    EXPECT_EQ(stored(), before);
}

TEST_F(ParameterSessionTest, TheFirstEditMarksTheSettingModifiedAndLeavesItsPresetOnce) {
    struct Case {
        const char* what;
        bool effectSwitch;
        bool modified;
    } cases[] = {{"another effect alone", true, false}, {"a parameter", false, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        session.setModified(false);
        // The counter outlives a single case, so it is removed to let each case count from zero.
        uiUsageCounts().remove(QStringLiteral("ParamModified"));
        QSignalSpy left(&session, &ParameterSession::presetLeft);
        QSignalSpy title(&session, &ParameterSession::titleChanged);
        // Two changes tell the cases apart. An effect switch leaves the setting unmodified, so
        // both passes leave the preset and change the title, which gives 2. The first parameter
        // edit sets the flag and the second finds it set, which gives 1.
        for (int i = 1; i <= 2; ++i) {
            if (c.effectSwitch)
                session.change(keys::FilterMode, codes::BrickWall);
            else
                session.change(key, value() + i);
        }
        EXPECT_EQ(session.isModified(), c.modified);
        EXPECT_EQ(filterMarksModified(), c.modified);
        EXPECT_EQ(uiUsageCounts().value(QStringLiteral("ParamModified")), c.modified ? 1 : 0);
        // Once modified, a further edit neither leaves a preset again nor changes the title.
        EXPECT_EQ(left.count(), c.modified ? 1 : 2);
        EXPECT_EQ(title.count(), c.modified ? 1 : 2);
    }
}

TEST_F(ParameterSessionTest, UndoAndRedoBringBackEachStepsModifiedFlagOnce) {
    // Without this base step, undo could not get back to the opening value. With the two edits
    // there are three steps: opening, opening + 1 and opening + 2.
    session.addStep(); // the loaded setting, unmodified
    const int opening = value();
    edit(opening + 1);
    edit(opening + 2);
    ASSERT_TRUE(session.isModified());
    ASSERT_EQ(session.stepCount(), 3);
    QList<bool> restored; // each restored step's modified flag
    QObject::connect(&session, &ParameterSession::stepRestored,
                     [&](const ParameterMap&, bool modified) { restored.append(modified); });
    QSignalSpy undone(&session, &ParameterSession::undone);
    QSignalSpy redone(&session, &ParameterSession::redone);

    session.undo();
    session.undo();
    EXPECT_EQ(value(), opening);
    EXPECT_FALSE(session.isModified()) << "loading clears the flag; the step's own comes back";
    EXPECT_FALSE(filterMarksModified());
    ASSERT_EQ(restored.count(), 2);
    EXPECT_FALSE(restored.last());
    EXPECT_EQ(session.stepsUndone(), 2);

    session.undo(); // nothing older: said nowhere
    EXPECT_EQ(undone.count(), 2);
    EXPECT_EQ(restored.count(), 2);

    session.redo();
    EXPECT_EQ(value(), opening + 1);
    // The flag belongs to the step: this one was recorded after an edit, so redo brings it back as
    // modified although the undo before had cleared it.
    EXPECT_TRUE(session.isModified());
    EXPECT_TRUE(filterMarksModified());
    EXPECT_TRUE(restored.last());
    session.redo();
    session.redo(); // nothing newer
    EXPECT_EQ(value(), opening + 2);
    EXPECT_EQ(redone.count(), 2);
    EXPECT_EQ(session.stepsUndone(), 0);
}

TEST_F(ParameterSessionTest, NoStepIsRecordedWhileAStepIsRestoredOrTheControlsAreFilled) {
    session.addStep();
    const int opening = value();
    // There are now two steps, opening and opening + 1.
    edit(opening + 1);
    // Controls answer a pushed value, and some ask for a step when they do.
    QObject::connect(&session, &ParameterSession::pushed, &session, [this](int k) {
        if (k == key)
            session.addStep();
    });
    // Undo loads the older setting, so this handler runs in the middle of undo(), fills the
    // controls and asks for a step. A step recorded at that point would cost the redo step that is
    // checked below.
    QObject::connect(host.general, &GeneralFilter::newSettingLoaded, &session, [this] {
        session.pushToControls();
        session.addStep();
    });
    session.undo();
    EXPECT_EQ(value(), opening);
    EXPECT_EQ(session.stepCount(), 2);
    EXPECT_EQ(session.stepsUndone(), 1) << "the redo step stays";
    // The same must hold when the controls are filled outside an undo.
    session.pushToControls();
    EXPECT_EQ(session.stepsUndone(), 1);
    session.redo();
    EXPECT_EQ(value(), opening + 1);
    EXPECT_EQ(session.stepCount(), 2);
}

TEST_F(ParameterSessionTest, SnapshotsStayAsTheyWereAndEachChangeGivesANewerOne) {
    const SettingSnapshotPtr first = session.snapshot();
    // The pointers themselves are compared: an unchanged map gives back the same snapshot object.
    EXPECT_EQ(session.snapshot(), first) << "no change, no new snapshot";
    const int opening = value();
    session.change(key, opening + 4);
    const SettingSnapshotPtr second = session.snapshot();
    EXPECT_GT(second->version, first->version);
    // The older snapshot still holds the value from before the edit, so a reader can keep using it
    // while the session moves on.
    EXPECT_EQ(first->setting.value(key).toInt(), opening);
    EXPECT_EQ(second->setting.value(key).toInt(), opening + 4);
    // A map changed outside the session (a loaded preset) is a newer snapshot too.
    session.map().insert(key, opening + 9);
    // The insert bypasses change(), so the difference has to be noticed when the snapshot is asked
    // for.
    EXPECT_GT(session.snapshot()->version, second->version);
    EXPECT_EQ(second->setting.value(key).toInt(), opening + 4);
}

// The detailed count names the effect and the parameter of the first edit after each
// recorded step: one per step, whatever the number of edits in between.
TEST_F(ParameterSessionTest, TheFirstEditAfterEachStepIsCountedByEffectAndParameter) {
    // A second parameter of the same type is needed to show which of two edits takes the count.
    std::int32_t other = 0;
    for (std::int32_t k : parameterKeysOfEffect(codes::BrickWall))
        if (k != key && parameterType(k) == 2 && !other)
            other = k;
    ASSERT_NE(other, 0);
    const QString effect = host.general->filter()->effectShortName(codes::BrickWall);
    ASSERT_EQ(effect, QStringLiteral("BrickWall"));
    const auto detail = [&](std::int32_t k) {
        return uiUsageCounts().value(
            QStringLiteral("ParamModified:%1-%2").arg(effect, parameterDisplayName(k)));
    };
    ASSERT_FALSE(parameterDisplayName(key).isEmpty());
    // Both the counts and the armed flag can carry over from earlier tests, so both are reset.
    uiUsageCounts().clear();
    parameterDetailArmed() = false;

    session.change(key, value() + 1);
    EXPECT_EQ(detail(key), 0) << "nothing recorded yet";
    session.addStep(); // the base step arms it too
    EXPECT_TRUE(parameterDetailArmed());
    // Of these three edits only the first finds the count armed. It takes the count and disarms
    // it, so the edit of the other parameter leaves no entry.
    session.change(key, value() + 1);
    session.change(other, 7);
    session.change(key, value() + 1);
    EXPECT_EQ(detail(key), 1);
    EXPECT_EQ(detail(other), 0);
    EXPECT_FALSE(parameterDetailArmed());

    // Neither another effect nor a control's echo takes the count the next edit is due.
    session.addStep();
    session.change(keys::FilterMode, codes::BrickWall);
    QObject::connect(&session, &ParameterSession::pushed, &session, [this](int k, const QVariant& v) {
        if (k == key)
            session.change(k, v);
    });
    session.pushToControls();
    EXPECT_TRUE(parameterDetailArmed());
    session.change(other, 9);
    EXPECT_EQ(detail(other), 1);
    EXPECT_EQ(detail(key), 1);

    // A step asked for without a change since the current one is no step: it arms nothing.
    session.addStep();
    session.change(other, 9);
    EXPECT_EQ(detail(other), 2) << "the same value again is still an edit";
    // The map still equals the newest step, since the last edit set 9 again. No step is recorded
    // and nothing is armed, so the change to 10 below goes uncounted.
    session.addStep();
    EXPECT_FALSE(parameterDetailArmed());
    session.change(other, 10);
    EXPECT_EQ(detail(other), 2);
    const auto names = uiUsageCounts().keys();
    // The entries are those of key and other; the effect switch added none.
    EXPECT_EQ(std::count_if(names.begin(), names.end(),
                            [](const QString& name) { return name.startsWith("ParamModified:"); }),
              2)
        << "one entry per effect and parameter";
}
