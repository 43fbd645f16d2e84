#pragma once

#include "effects/lightning/LightningPointsValue.h"
#include "ui/inpreview/HandlesControl.h"

namespace lustrane {

class InPreviewGrabPoint;

// The bolt's two ends ('LIip'), dragged in the preview: one handle per end, and the dashed
// line between them moves both.
class LightningInPreviewControl : public HandlesControl {
    Q_OBJECT

public:
    LightningInPreviewControl(QObject* window, int key);

    QRectF boundingRect() const override;
    QPainterPath shape() const override;
    void paint(QPainter* painter, const QStyleOptionGraphicsItem* option, QWidget* widget) override;

    void GrabPointPressed(int id) override;
    void GrabPointMoved(int id, QPointF point) override;
    void GrabPointReleased(int id, QPointF point) override;
    void StartDrag(QPointF mouse) override;
    void DragTo(QPointF mouse) override;
    void EndDrag(QPointF mouse) override;

    const LightningPointsValue& points() const { return m_points; }
    InPreviewGrabPoint* originHandle() const { return m_originHandle; }
    InPreviewGrabPoint* destinationHandle() const { return m_destinationHandle; }
    // The two ends in image pixels, measured as the render measures them.
    QPointF originPoint() const;
    QPointF destinationPoint() const;

signals:
    void AddUndoStep();

public slots:
    void SetValueWithKey(int in_key, QVariant val) override;
    void OnScalingChanged(int new_mode);

private:
    QPolygonF bandPolygon() const;
    void setEnd(bool origin, QPointF scenePoint);
    void convertTo(int mode);
    void placeHandles();
    void emitValue();

    LightningPointsValue m_points;
    double m_bandHalfWidth = 7.0;
    InPreviewStyle m_style;
    InPreviewGrabPoint* m_originHandle = nullptr;
    InPreviewGrabPoint* m_destinationHandle = nullptr;
    QPointF m_lastDragPos;
};

} // namespace lustrane
