#pragma once

#include "ui/controls/widgets/ParameterControl.h"

#include <QPair>
#include <QSlider>
#include <QString>

#include <utility>

class QLabel;
class QHBoxLayout;
class QVBoxLayout;

namespace lustrane {

class SliderEditBox;

// What a slider shows: its texts, its value range, an optional midpoint (the value
// midpointValue sits at the fraction midpointPosition of the travel, each side linear;
// position 0 is a plain linear scale), the edit box's step, the form and the label width
// (0 puts the label on a row of its own).
struct SliderSettings {
    QString label;
    QString tooltip;
    double minimum = 0.0;
    double maximum = 100.0;
    double midpointPosition = 0.0;
    double midpointValue = 0.0;
    double step = 1.0;
    bool integer = true;
    int labelWidth = 0;

    SliderSettings() = default;
    SliderSettings(QString label_, QString tooltip_, double minimum_, double maximum_,
                   double midpointPosition_, double midpointValue_, double step_, bool integer_,
                   int labelWidth_)
        : label(std::move(label_)), tooltip(std::move(tooltip_)), minimum(minimum_), maximum(maximum_),
          midpointPosition(midpointPosition_), midpointValue(midpointValue_), step(step_), integer(integer_),
          labelWidth(labelWidth_) {}
};

// A slider whose press on the groove jumps the handle there, which reports the end of a
// drag and double clicks, draws a centre mark on ranges symmetric about zero and leaves
// the wheel to the page.
class CustomSlider : public QSlider {
    Q_OBJECT
public:
    explicit CustomSlider(QWidget* parent = nullptr) : QSlider(Qt::Horizontal, parent) {}

signals:
    void AddUndoStep();
    void mouseWasReleased();
    void doubleClicked();

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
};

// One numeric parameter: a label, a slider and an edit box. Integer form: one handle
// position per integer; double form: 1000 positions, values with two decimals.
class SliderControl : public ParameterControl {
    Q_OBJECT

public:
    SliderControl(int key, const SliderSettings& settings);

    QVector<int> GetKeys() override { return {m_key}; }
    void SetValueWithKey(int key, QVariant value) override;

    // Shows a value without reporting it.
    void SetValue(double value);
    // The value setToDefault falls back to when the registry has no record of the key.
    void setDefaultValue(double value) { m_fallbackDefault = value; }
    // Reconfigures range, form, steps, midpoint and texts; moves nothing, emits nothing.
    void applySettings(const SliderSettings& settings);
    // The edit box's accepted range (the validator's bottom and top).
    QPair<double, double> editRange() const;
    // The same two under the names some callers know them by.
    void setSettings(const SliderSettings& settings) { applySettings(settings); }
    QPair<double, double> valueRange() const { return editRange(); }
    // The settings last applied.
    const SliderSettings& settings() const { return m_settings; }

    int key() const { return m_key; }
    CustomSlider* slider() const { return m_slider; }
    SliderEditBox* editBox() const { return m_editBox; }
    QLabel* label() const { return m_label; }
    int lastUndoPosition() const { return m_lastUndoPosition; }
    // Handle position of a value, and value of a handle position.
    int positionOfValue(double value);
    double valueOfPosition(int position) const;

signals:
    void AddUndoStep();
    void valueChanged(double val);
    void valueChanged(int val);

protected slots:
    virtual void partialChange(const QString& text);
    virtual void OnSliderValueChanged(int position);
    virtual void EmitUndoStep();
    virtual void setToDefault();
    void SliderMouseUp();
    void onSpinBoxChanged(int value);
    void onSpinBoxChanged(double value);

protected:
    virtual void EmitValueChanged(double value);
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    void showInEditBox(double value);

    int m_key;

private:
    CustomSlider* m_slider = nullptr;
    QVBoxLayout* m_layout = nullptr;
    QHBoxLayout* m_row = nullptr;
    QLabel* m_label = nullptr;
    SliderEditBox* m_editBox = nullptr;
    double m_midpointPosition = 0.0;
    double m_midpointValue = 0.0;
    double m_sliderMinimum = 0.0;
    double m_sliderMaximum = 1000.0;
    double m_valueMinimum = 0.0;
    double m_valueMaximum = 100.0;
    bool m_integer = true;
    double m_fallbackDefault = 0.0;
    int m_lastUndoPosition = 65535;
    SliderSettings m_settings;
    // A value left the handle since the last undo step; the end of the gesture records one.
    bool m_changedSinceUndo = false;
};

class IntSliderControl : public SliderControl {
    Q_OBJECT
public:
    IntSliderControl(int key, const QString& label, const QString& tooltip, int minimum, int maximum,
                     int labelWidth);
    IntSliderControl(int key, const QString& label, const QString& tooltip, int minimum, int maximum,
                     double midpointPosition, double midpointValue, int labelWidth);
};

class DoubleSliderControl : public SliderControl {
    Q_OBJECT
public:
    DoubleSliderControl(int key, const QString& label, const QString& tooltip, double minimum, double maximum,
                        int labelWidth);
    DoubleSliderControl(int key, const QString& label, const QString& tooltip, double minimum, double maximum,
                        double midpointPosition, double midpointValue, double step, int labelWidth);
};

} // namespace lustrane
