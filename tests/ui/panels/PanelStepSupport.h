#pragma once

#include "tests/ui/panels/PanelTestSupport.h"

#include "filter/values/ScaledValue.h"
#include "ui/controls/widgets/SliderScaler.h"
#include "ui/preview/Preview.h"
#include "ui/preview/PreviewTile.h"
#include "ui/preview/TileRenderer.h"

#include <QTreeWidgetItem>

#include <functional>
#include <string>
#include <vector>

namespace lustrane::test {

// A panel driven as a person drives it: clicks, edits that end in an undo step, presets,
// the neutral setting; and the enabled state of every control it shows.
class EffectPanelFixture : public PanelFixture {
protected:
    // Whether the key's control should be on for the parameter map.
    using Expectation = std::function<bool(std::int32_t key, const ParameterMap& map)>;

    EffectPanelFixture(std::int32_t code, const char* effectName) : m_code(code), m_effectName(effectName) {}

    ParameterControl* of(std::int32_t key) { return control<ParameterControl>(m_code, key); }
    QVariant current(std::int32_t key) { return general->currentParameters().value(key); }
    void openPanel() { openWith(m_effectName); }
    void clickBox(std::int32_t key) { control<CheckboxControl>(m_code, key)->checkBox()->click(); }
    void clickButton(std::int32_t key, std::int32_t code) {
        control<RadioGroupControl>(m_code, key)->button(code)->click();
    }
    // A change as a control reports it, then the step its gesture ends with.
    void edit(std::int32_t key, const QVariant& value) {
        change(key, value);
        window->AddStepToUndoStack();
    }
    void clickPreset(const QString& name) {
        const QString path =
            folder() + "/common/Vantroke/Lustrane 7/Lustrane/" + m_effectName + "__" + name + ".f1s";
        QTreeWidgetItem* item = window->factoryTree()->itemForPath(path);
        ASSERT_TRUE(item) << path.toStdString();
        emit window->factoryTree()->itemClicked(item, 0);
        QCoreApplication::processEvents();
    }

    // A part of a compound control, such as the lighting ball's colour.
    bool insideAnother(QWidget* c) {
        for (QWidget* p = c->parentWidget(); p && p != pane(m_code); p = p->parentWidget())
            if (qobject_cast<ParameterControl*>(p))
                return true;
        return false;
    }
    // Every control of the panel against the expectation; the message names the first that differs.
    ::testing::AssertionResult statesAre(const Expectation& expected) {
        const ParameterMap& map = general->currentParameters();
        for (ParameterControl* c : pane(m_code)->findChildren<ParameterControl*>()) {
            const QVector<int> keys = c->GetKeys();
            if (keys.isEmpty() || insideAnother(c))
                continue;
            const std::int32_t key = keys.first();
            if (c->isEnabled() != expected(key, map))
                return ::testing::AssertionFailure()
                       << codeText(key).toStdString() << (c->isEnabled() ? " enabled" : " disabled");
        }
        return ::testing::AssertionSuccess();
    }

    struct Size {
        std::int32_t key;
        const char* label;
        ValueRange fixed;
        double fixedMidpoint; // at 0.8 of the travel
        ValueRange adaptive;
    };
    // Both modes by this panel's own pair: labels, ranges, the pixel midpoint, and each value
    // converted through its key's own scaler and kept in the new range.
    void expectSizesFollowTheMode(const std::vector<Size>& sizes) {
        for (const std::int32_t mode : {codes::FixedScaling, codes::AdaptiveScaling}) {
            SCOPED_TRACE(codeText(mode).toStdString());
            const bool fixed = mode == codes::FixedScaling;
            std::map<std::int32_t, double> expected;
            for (const Size& s : sizes) {
                const ScaledValue before = parseScaledValue(current(s.key).toString());
                const ValueRange range = fixed ? s.fixed : s.adaptive;
                expected[s.key] =
                    qBound(range.low, sizeScaler(s.key).convert(before.value, before.mode, mode),
                           range.high);
            }
            clickButton(keys::ScalingMode, mode);
            for (const Size& s : sizes) {
                SCOPED_TRACE(s.label);
                auto* slider = control<MultiModeSliderControl>(m_code, s.key);
                ASSERT_TRUE(slider);
                const ValueRange range = fixed ? s.fixed : s.adaptive;
                EXPECT_EQ(slider->label()->text(), QString(s.label) + (fixed ? " (pixels)" : " (%)"));
                EXPECT_EQ(slider->valueRange(), qMakePair(range.low, range.high));
                EXPECT_EQ(slider->settings().step, 1.0);
                if (fixed && s.fixedMidpoint > 0) {
                    EXPECT_EQ(slider->positionOfValue(s.fixedMidpoint), 800);
                } else {
                    EXPECT_EQ(slider->positionOfValue((range.low + range.high) / 2), 500) << "linear";
                }
                const ScaledValue now = parseScaledValue(current(s.key).toString());
                EXPECT_EQ(now.mode, mode);
                EXPECT_NEAR(now.value, expected[s.key], 0.01);
            }
        }
    }

    // A drag of the key's slider changes the value and brings a new low-resolution picture.
    void expectADragReRenders(std::int32_t key) {
        ASSERT_TRUE(waitFor([&] { return window->isPreviewDone(); }, 30000));
        auto* slider = control<SliderControl>(m_code, key);
        ASSERT_TRUE(slider);
        bool up = false;
        const QMetaObject::Connection connection = QObject::connect(
            &window->previewScene()->renderer().lowResTile(), &PreviewTile::processDone, [&] { up = true; });
        const QVariant before = current(key);
        QSlider* handle = slider->slider();
        handle->setValue(handle->value() > (handle->minimum() + handle->maximum()) / 2
                             ? handle->value() - 50
                             : handle->value() + 50);
        EXPECT_NE(current(key), before);
        EXPECT_TRUE(waitFor([&] { return up; }, 30000)) << "no new preview";
        QObject::disconnect(connection);
    }

    std::int32_t m_code;
    QString m_effectName;
};

} // namespace lustrane::test
