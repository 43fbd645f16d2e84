#pragma once

#include "effects/shadow/ShadowValue.h"
#include "ui/inpreview/ConstrainedDragQuadrilateral.h"
#include "ui/inpreview/HandlesControl.h"

#include <QMap>

class QPushButton;

namespace lustrane {

class MultiModeSliderControl;
class RadioGroupControl;
class RotationControl;

// The shadow quadrilateral of a value over the bounds B, in image pixels (all corners at the
// origin when B is empty), and its storing back; the drop shadow keeps only rectangles.
Quadrilateral shadowCorners(const ShadowValue& value, const Rect& B);
void setShadowCorners(ShadowValue& value, const Rect& B, const Quadrilateral& q);
// The mean corner offset as a direction (degrees) and a distance (pixels, or percent when
// the offsets are adaptive, limited to the value's maxDistance).
void shadowCenterOffset(const ShadowValue& value, const Rect& B, double& direction, double& distance);
void moveShadowCenterTo(ShadowValue& value, QPointF target, const Rect& B);

// Shadow's placement ('SHip'): the outline of the shadow with eight handles in the preview
// (corners, and side midpoints for the perspective shadow), and on the page a mode switch,
// the centre offset's direction and distance and a reset button.
class ShadowInPreviewControl : public HandlesControl {
    Q_OBJECT

public:
    ShadowInPreviewControl(QObject* window, int key);

    QRectF boundingRect() const override;
    void paint(QPainter* painter, const QStyleOptionGraphicsItem* option, QWidget* widget) override;
    void GrabPointPressed(int id) override;
    void GrabPointMoved(int id, QPointF point) override;
    void GrabPointReleased(int id, QPointF point) override;
    void StartDrag(QPointF mouse) override;
    void DragTo(QPointF mouse) override;
    void EndDrag(QPointF mouse) override;

    bool isDropShadow() const { return m_value.dropShadow; }
    const ShadowValue& value() const { return m_value; }
    InPreviewGrabPoint* grabPoint(int id) const { return handle(id); }
    RadioGroupControl* modeControl() const { return m_modeControl; }
    RotationControl* rotationControl() const { return m_rotationControl; }
    MultiModeSliderControl* distanceControl() const { return m_distanceControl; }
    QPushButton* resetButton() const { return m_resetButton; }

signals:
    void AddUndoStep();

public slots:
    void OnAddUndoStep();
    void SetValueWithKey(int in_key, QVariant val) override;
    void OnDirectionChanged(int dummy, QVariant variant_val);
    void OnDistanceChanged(int dummy, QVariant variant_val);
    void OnShadowModeChanged(int dummy, QVariant variant_val);
    void OnResetClicked(bool checked);
    void OnFilterModeChanged(int new_mode);

protected:
    void showHandles(bool on) override;

private:
    Quadrilateral draggedQuadrilateral(int id, QPointF point) const;
    void moveCentreAlong(double radians, ScaledValue distance);
    void updateGrabPoints();
    void applyGrabPointVisibility();
    void updateControls();
    void emitValue();

    ShadowValue m_value;
    InPreviewStyle m_style;
    RadioGroupControl* m_modeControl = nullptr;
    RotationControl* m_rotationControl = nullptr;
    MultiModeSliderControl* m_distanceControl = nullptr;
    QPushButton* m_resetButton = nullptr;
    Quadrilateral m_pressQuadrilateral;
    QPointF m_lastDragPos;
    QMap<int, QString> m_perspectiveToolTips;
    QMap<int, QString> m_dropToolTips;
};

} // namespace lustrane
