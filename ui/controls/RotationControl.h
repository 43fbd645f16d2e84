#pragma once

#include "ui/controls/widgets/ParameterControl.h"

class QLabel;

namespace lustrane {

class SliderEditBox;

// The full dial: a circle with a needle, 0 right, growing counter-clockwise on the screen.
class RotationCanvas : public QWidget {
    Q_OBJECT

public:
    explicit RotationCanvas(QWidget* parent = nullptr);
    int angle() const { return m_angle; }
    void setAngle(int angle) {
        m_angle = angle;
        update();
    }
    bool dragging() const { return m_dragging; }
    // The angle of a pointer offset from the pivot (screen y down), rounded to whole degrees.
    static int angleOfOffset(double dx, double dy);

signals:
    void newRotation(int angle);
    void sendUndoStep();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    virtual void updateRotationFromCursor();
    virtual QPoint pivot() const;
    QColor lineColor() const;

    int m_angle = 0;
    bool m_dragging = false;
};

// The quarter dial for inclinations, pivoting in the lower left corner.
class InclinationCanvas : public RotationCanvas {
    Q_OBJECT

public:
    using RotationCanvas::RotationCanvas;

protected:
    void paintEvent(QPaintEvent* event) override;
    QPoint pivot() const override;
};

// An angle in whole degrees: a dial, an edit box and a label.
class RotationControl : public ParameterControl {
    Q_OBJECT

public:
    RotationControl(int key, const QString& label, const QString& tooltip, bool inclination);

    QVector<int> GetKeys() override { return {m_key}; }
    int value() const { return m_value; }
    int maximum() const { return m_maximum; }
    RotationCanvas* dial() const { return m_dial; }
    SliderEditBox* editBox() const { return m_editBox; }
    // The angle as the box shows it: 0..359 on the full dial (so -30 is 330), 0..90 on the quarter.
    int normalizeAngle(int v) const;

signals:
    void AddUndoStep();

public slots:
    void SetValueWithKey(int key, QVariant value) override;
    void onSpinBoxChanged(int a);
    void updateSpinBox(int a);
    virtual void EmitUndoStep();

private:
    int m_key;
    SliderEditBox* m_editBox = nullptr;
    int m_value = 0;
    int m_maximum = 360;
    RotationCanvas* m_dial = nullptr;
};

} // namespace lustrane
