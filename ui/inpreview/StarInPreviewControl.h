#pragma once

#include "effects/star/StarValue.h"
#include "ui/inpreview/HandlesControl.h"

namespace lustrane {

class InPreviewGrabPoint;
class MultiModeSliderControl;
class RotationControl;

// The star's placement ('STip'): its centre and one tip-ward point dragged in the preview,
// the line between them moves the star; an orientation dial and a radius slider on the page.
class StarInPreviewControl : public HandlesControl {
    Q_OBJECT

public:
    StarInPreviewControl(QObject* window, int key);

    QRectF boundingRect() const override;
    QPainterPath shape() const override;
    void paint(QPainter* painter, const QStyleOptionGraphicsItem* option, QWidget* widget) override;

    void GrabPointPressed(int id) override;
    void GrabPointMoved(int id, QPointF point) override;
    void GrabPointReleased(int id, QPointF point) override;
    void StartDrag(QPointF mouse) override;
    void DragTo(QPointF mouse) override;
    void EndDrag(QPointF mouse) override;

    const StarValue& value() const { return m_value; }
    InPreviewGrabPoint* centerGrabPoint() const { return m_centerGrabPoint; }
    InPreviewGrabPoint* orientationGrabPoint() const { return m_orientationGrabPoint; }
    RotationControl* rotationControl() const { return m_rotationControl; }
    MultiModeSliderControl* radiusSlider() const { return m_radiusSlider; }
    // The star's centre and its orientation point in image pixels, as the render places them.
    QPointF starCentre() const;
    QPointF orientationPoint() const;
    // The point the centre offset is measured from: the selection's (or image's) centre.
    QPointF referenceCentre() const;

signals:
    void AddUndoStep();

public slots:
    void SetValueWithKey(int in_key, QVariant val) override;
    void OnRotationChanged(int dummy, QVariant variant_val);
    void OnDistanceChanged(int dummy, QVariant variant_val);

private:
    QPolygonF bandPolygon() const;
    void updateGrabPoints();
    void updateControls();
    void emitValue();

    StarValue m_value;
    double m_bandHalfWidth = 7.0;
    InPreviewStyle m_style;
    InPreviewGrabPoint* m_centerGrabPoint = nullptr;
    InPreviewGrabPoint* m_orientationGrabPoint = nullptr;
    QPointF m_lastDragPos;
    RotationControl* m_rotationControl = nullptr;
    MultiModeSliderControl* m_radiusSlider = nullptr;
};

} // namespace lustrane
