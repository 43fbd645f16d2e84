#pragma once

#include "filter/values/BevelCurve.h"
#include "ui/controls/widgets/ParameterControl.h"

#include <QIcon>

#include <cmath>

#include <memory>

class QButtonGroup;
class QCheckBox;
class QComboBox;
class QPushButton;
class QRadioButton;

namespace lustrane {

// The canvas of a custom bevel profile: control points on a square, dragged with the mouse.
// It refers to points by their x (the model's key), which survives every edit of the map.
class BevelCurveControl : public QWidget {
    Q_OBJECT

public:
    explicit BevelCurveControl(BevelCurve* curve, QWidget* parent = nullptr);

    static constexpr float kNone = -1.0f;
    int dragState() const { return m_dragState; }
    float selectedX() const { return m_selected; }
    void setSelectedX(float x) { m_selected = x; }
    // The selected point of the model, or its noPoint.
    BevelCurve::Point selectedPoint() { return find(m_selected); }
    float draggedX() const { return m_dragged; }
    float beforeDraggedX() const { return m_beforeDragged; }
    // After the model was reloaded: each remembered point is found again by its x.
    void refindPoints();
    // The drawn position of a curve point and the curve point under a widget position.
    QPointF drawnPosition(float x, float y) const;
    QPointF curvePointAt(QPoint pos) const;

signals:
    void curveChanged();

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    enum Hit { NoHit, InnerHit, EndHit };
    Hit pointAt(QPoint pos, float& x) const;
    void moveTo(QPoint pos);
    bool nearEnd(float x) const {
        return x >= 0 && (std::fabs(x - m_start) <= 0.01f || std::fabs(x - m_end) <= 0.01f);
    }
    BevelCurve::Point find(float x) { return x < 0 ? m_curve->noPoint() : m_curve->pointNear(x); }

    BevelCurve* m_curve;
    int m_dragState = 0;
    float m_dragged = kNone;
    float m_selected = kNone;
    float m_beforeDragged = kNone;
    bool m_draggedSharp = false;
    float m_passedPointX = kNone;
    const float m_pointSpacing = 0.01f;
    const float m_start = 0.0f;
    const float m_end = 1.0f;
};

// A bevel profile: one of eleven built-in profiles from a list, or a custom curve.
class BevelEditorControl : public ParameterControl {
    Q_OBJECT

public:
    explicit BevelEditorControl(int key);
    ~BevelEditorControl() override;

    QVector<int> GetKeys() override { return {m_key}; }
    const BevelCurve& curve() const { return *m_curve; }
    QRadioButton* factoryRadio() const { return m_factoryRadio; }
    QRadioButton* customRadio() const { return m_customRadio; }
    QComboBox* profileCombo() const { return m_profileCombo; }
    BevelCurveControl* canvas() const { return m_canvas; }
    QCheckBox* sharpCornerCheckbox() const { return m_sharpCornerCheckbox; }
    QPushButton* deleteButton() const { return m_deleteButton; }
    static QIcon profileIcon(int code);

signals:
    void AddUndoStep();

public slots:
    void SetValueWithKey(int key, QVariant value) override;

protected slots:
    virtual void factoryProfileChanged(int index);
    virtual void curveTypeChanged(int id);
    virtual void sharpCornerCheckboxClicked(bool checked);
    virtual void deleteControlPointButtonClicked();
    virtual void curveChanged();

private:
    void updatePointButtons();
    void report();
    void show(const QString& text);

    int m_key;
    std::unique_ptr<BevelCurve> m_curve;
    QRadioButton* m_factoryRadio = nullptr;
    QComboBox* m_profileCombo = nullptr;
    QRadioButton* m_customRadio = nullptr;
    BevelCurveControl* m_canvas = nullptr;
    QCheckBox* m_sharpCornerCheckbox = nullptr;
    QPushButton* m_deleteButton = nullptr;
    QButtonGroup* m_typeGroup = nullptr;
    // A value pushed while the mouse is held on the canvas, shown at the release.
    bool m_pending = false;
    QString m_pendingText;
};

} // namespace lustrane
