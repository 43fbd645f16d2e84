/*
 * Drives one effect's panel in a live window and checks how its controls react. A test calls
 * openEffect first, which stores the effect code that the control lookups then use to find the
 * pane. Input goes in through real clicks, key presses or the window's change handler, and results
 * are read back from the general filter's current parameters and from the controls' own state. The
 * larger checks build on the small helpers: the sizes check compares sliders with the scaler from
 * PanelFixture, and the enabled check replays a list of actions and calls offAre after each.
 */
#pragma once

#include "tests/ui/panels/PanelTestSupport.h"

#include "filter/values/ScaledValue.h"
#include "ui/controls/widgets/SliderScaler.h"
#include "ui/preview/Preview.h"
#include "ui/preview/PreviewTile.h"
#include "ui/preview/TileRenderer.h"

#include <QSignalSpy>
#include <QTest>
#include <QTreeWidgetItem>

#include <algorithm>
#include <functional>
#include <vector>

namespace lustrane::test {

// A size slider in both modes: its label without the unit, its two ranges and
// the fixed mode's midpoint value at 0.8 of the track (0 for a linear scale).
struct SizeCase {
    std::int32_t key;
    const char* label;
    ValueRange fixed;
    ValueRange adaptive;
    double fixedMidpoint;
};

// The window opened on one effect, with what its panel tests do to it.
class PanelPageFixture : public PanelFixture {
protected:
    // The code is stored before the window opens, and must belong to the effect the setting opens.
    // With a mismatch the lookups would search one pane while another effect is active.
    void openEffect(std::int32_t code, const QString& setting) {
        m_code = code;
        openWith(setting);
    }
    ParameterControl* of(std::int32_t key) { return control<ParameterControl>(m_code, key); }
    QVariant current(std::int32_t key) { return general->currentParameters().value(key); }

    // Exactly the keys' controls are off, every other control of the pane on.
    ::testing::AssertionResult offAre(std::vector<std::int32_t> off) {
        QStringList wrong;
        // The search is recursive, so a control nested inside a compound control is judged too, by
        // its own first key.
        for (ParameterControl* c : pane(m_code)->findChildren<ParameterControl*>()) {
            const QVector<int> keys = c->GetKeys();
            // A control without keys cannot be named in the list, and the scaling mode control is
            // left out of the check whatever its state.
            if (keys.isEmpty() || keys.contains(keys::ScalingMode))
                continue;
            // Only a control's first key counts. To expect a control with several keys to be off,
            // list its first key.
            const bool expectedOff = std::find(off.begin(), off.end(), keys.first()) != off.end();
            if (c->isEnabled() == expectedOff)
                wrong << codeText(keys.first()) + (expectedOff ? " on" : " off");
        }
        if (wrong.isEmpty())
            return ::testing::AssertionSuccess();
        return ::testing::AssertionFailure() << wrong.join(", ").toStdString();
    }

    // As a control reports a finished edit: the change, then its undo step.
    void edit(std::int32_t key, const QVariant& value) {
        change(key, value);
        window->AddStepToUndoStack();
    }
    void clickCheckBox(std::int32_t key) { control<CheckboxControl>(m_code, key)->checkBox()->click(); }
    void clickRadio(std::int32_t key, std::int32_t value) {
        control<RadioGroupControl>(m_code, key)->button(value)->click();
    }
    void clickPreset(const QString& category, const QString& name) {
        const QString path =
            folder() + "/common/Vantroke/Lustrane 7/Lustrane/" + category + "__" + name + ".f1s";
        QTreeWidgetItem* item = window->factoryTree()->itemForPath(path);
        // A failed ASSERT leaves only this helper, and the calling test carries on, so a missing
        // preset is reported but the later checks still run.
        ASSERT_TRUE(item) << path.toStdString();
        // The signal is emitted directly, without a mouse event, so the item need not be scrolled
        // into view. Processing events afterwards lets work queued by the click run before the
        // caller looks at the result.
        emit window->factoryTree()->itemClicked(item, 0);
        QCoreApplication::processEvents();
    }
    void pressF5() {
        QApplication::setActiveWindow(window.get());
        window->previewView()->setFocus();
        QTest::keyClick(window->previewView(), Qt::Key_F5);
    }

    // Each mode through the panel's own pair: every size slider re-ranges, relabels and
    // reports its value converted through its key's scaler; the midpoint sits at 0.8.
    void checkSizesFollowTheMode(const std::vector<SizeCase>& sizes) {
        // Fixed mode stands at both ends so that the switch is tested in both directions, even if
        // the panel was already in fixed mode at the start.
        struct Mode {
            std::int32_t code;
            const char* suffix;
        } modes[] = {{codes::FixedScaling, " (pixels)"},
                     {codes::AdaptiveScaling, " (%)"},
                     {codes::FixedScaling, " (pixels)"}};
        for (const Mode& mode : modes) {
            SCOPED_TRACE(codeText(mode.code).toStdString());
            const bool fixedMode = mode.code == codes::FixedScaling;
            std::vector<double> expected;
            for (const SizeCase& s : sizes) {
                // Values are read before the click, because the click converts them. The source
                // mode comes from the stored value itself, not from the loop.
                const ScaledValue before = parseScaledValue(current(s.key).toString());
                const ValueRange range = fixedMode ? s.fixed : s.adaptive;
                // The converted value is clamped to the new range. With an adaptive range of 1 to
                // 100, a conversion giving 0.4 is expected as 1.
                expected.push_back(qBound(
                    range.low, sizeScaler(s.key).convert(before.value, before.mode, mode.code),
                    range.high));
            }
            control<RadioGroupControl>(m_code, keys::ScalingMode)->button(mode.code)->click();
            for (std::size_t i = 0; i < sizes.size(); ++i) {
                const SizeCase& s = sizes[i];
                SCOPED_TRACE(s.label);
                auto* slider = control<MultiModeSliderControl>(m_code, s.key);
                ASSERT_TRUE(slider);
                const ValueRange range = fixedMode ? s.fixed : s.adaptive;
                EXPECT_EQ(slider->label()->text(), QString(s.label) + mode.suffix);
                EXPECT_EQ(slider->valueRange(), qMakePair(range.low, range.high));
                EXPECT_FALSE(slider->settings().integer);
                EXPECT_EQ(slider->settings().step, 1.0);
                // Positions count in thousandths of the track, so 0.8 is 800. A linear scale has
                // its mean at 500: for 1 to 100 that is 50.5.
                if (fixedMode && s.fixedMidpoint > 0) {
                    EXPECT_EQ(slider->positionOfValue(s.fixedMidpoint), 800);
                } else {
                    EXPECT_EQ(slider->positionOfValue((range.low + range.high) / 2), 500) << "linear";
                }
                const ScaledValue now = parseScaledValue(current(s.key).toString());
                EXPECT_EQ(now.mode, mode.code);
                EXPECT_NEAR(now.value, expected[i], 0.01) << "converted through the key's own scaler";
            }
        }
    }

    // Every check box and radio button clicked, the presets, undo, redo and F5: no control goes off.
    void checkNothingIsEverDisabled(const QString& category, const QStringList& presets) {
        // The actions are gathered first and run later, so the lambdas capture the control
        // pointers by value. The controls must therefore outlive every preset click and undo in
        // the list.
        std::vector<std::function<void()>> acts;
        for (auto* box : pane(m_code)->findChildren<CheckboxControl*>())
            acts.push_back([box] { box->checkBox()->click(); });
        for (auto* radio : pane(m_code)->findChildren<RadioGroupControl*>()) {
            if (radio->GetKeys().contains(keys::ScalingMode))
                continue;
            std::vector<int> values = radio->buttonValues();
            // Clicking a button that is already on changes nothing. With A on, the order C, B, A
            // makes each click a real change.
            std::reverse(values.begin(), values.end()); // the first is usually on already
            for (int value : values)
                acts.push_back([radio, value] { radio->button(value)->click(); });
        }
        for (const QString& name : presets)
            acts.push_back([this, category, name] { clickPreset(category, name); });
        // Undo has to come before redo, which otherwise has nothing to restore.
        acts.push_back([this] { window->Undo(); });
        acts.push_back([this] { window->Redo(); });
        acts.push_back([this] { pressF5(); });
        for (std::size_t i = 0; i < acts.size(); ++i) {
            acts[i]();
            // An empty list expects every checked control to be on. The index counts check boxes
            // first, then radio buttons, presets, undo, redo and F5.
            EXPECT_TRUE(offAre({})) << "after step " << i;
        }
    }

    // Dragging the key's slider to a new position brings a new low-resolution picture.
    void checkDragRenders(std::int32_t key) {
        // The preview from opening must be finished first, or its picture could be mistaken for
        // the one the drag causes.
        ASSERT_TRUE(waitFor([&] { return window->isPreviewDone(); }, 30000));
        auto* slider = control<SliderControl>(m_code, key);
        ASSERT_TRUE(slider);
        // The spy is attached before the slider moves, so a picture that finishes quickly is still
        // counted.
        QSignalSpy pictures(&window->previewScene()->renderer().lowResTile(), &PreviewTile::processDone);
        const QVariant before = current(key);
        const int position = slider->slider()->value();
        // The move goes away from the nearer end, so it is not cut short: 800 goes to 500, and 200
        // goes to 500.
        slider->slider()->setValue(position > 500 ? position - 300 : position + 300);
        EXPECT_NE(current(key), before) << "the drag reached the setting";
        EXPECT_TRUE(waitFor([&] { return pictures.count() > 0; }, 30000)) << "no new picture";
    }

    // Stays 0 until openEffect sets it, so no control lookup may come earlier.
    std::int32_t m_code = 0;
};

} // namespace lustrane::test
