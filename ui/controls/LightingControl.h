#pragma once

#include "filter/values/VTColor.h"
#include "renderkit/shading/LightingValue.h"
#include "ui/controls/widgets/ParameterControl.h"

#include <QImage>

namespace lustrane {

class ColorControl;
class DoubleSliderControl;
class SliderEditBox;

// A shaded ball previewing the light; a click or drag places the light.
class LightingBall : public QWidget {
    Q_OBJECT

public:
    explicit LightingBall(QWidget* parent = nullptr);

    void setValue(const LightingValue& value);
    const LightingValue& value() const { return m_value; }
    void setInclinationRange(double minimum, double maximum) {
        m_minimumInclination = minimum;
        m_maximumInclination = maximum;
    }
    // Direction and inclination of a pointer on the 60 x 60 ball.
    void lightAt(QPointF p, double& direction, double& inclination) const;
    // The shaded picture, rebuilt only when the value or the enabled state changes.
    const QImage& picture();
    int rebuildCount() const { return m_rebuilds; }

signals:
    void lightChanged(double direction, double inclination);
    void lightChangingDidEnd();

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    void place(QPointF p);
    void rebuild();

    LightingValue m_value;
    double m_minimumInclination = 0.0;
    double m_maximumInclination = 90.0;
    QImage m_picture;
    bool m_stale = true;
    int m_rebuilds = 0;
};

// The lighting of a shaded surface: direction and inclination on a ball or in two boxes,
// highlight brightness and size on sliders and, where the effect asks, the highlight colour.
class LightingControl : public ParameterControl {
    Q_OBJECT

public:
    LightingControl(int key, bool showColor, double minimumInclination);

    QVector<int> GetKeys() override { return {m_key}; }
    const LightingValue& value() const { return m_value; }
    LightingBall* ball() const { return m_ball; }
    SliderEditBox* directionBox() const { return m_directionBox; }
    SliderEditBox* inclinationBox() const { return m_inclinationBox; }
    DoubleSliderControl* brightnessSlider() const { return m_brightness; }
    DoubleSliderControl* sizeSlider() const { return m_size; }
    ColorControl* colorControl() const { return m_color; }

signals:
    void AddUndoStep();

public slots:
    void SetValueWithKey(int key, QVariant value) override;
    void directionChanged(double x);
    void inclinationChanged(double x);
    void highlightBrightnessChanged(int ignore, QVariant val);
    void highlightSizeChanged(int ignore, QVariant val);
    void highlightColorChanged(VTColor c);
    void lightingBallChanged(double direction, double inclination);
    void lightingBallDoneChanging();
    void EmitAddUndo();

private:
    void emitValue();
    // The ball shows the value, at an inclination it can reach, and the value is emitted.
    void showAndEmitValue();
    double shownInclination(double inclination) const;

    int m_key;
    double m_minimumInclination;
    LightingBall* m_ball = nullptr;
    SliderEditBox* m_directionBox = nullptr;
    SliderEditBox* m_inclinationBox = nullptr;
    DoubleSliderControl* m_brightness = nullptr;
    DoubleSliderControl* m_size = nullptr;
    ColorControl* m_color = nullptr;
    LightingValue m_value;
};

} // namespace lustrane
