#pragma once

#include "image/geometry/Rect.h"
#include "renderkit/values/DistanceDirectionValue.h"
#include "ui/inpreview/InPreviewFramework.h"

namespace lustrane {

class MultiModeSliderControl;
class RotationControl;

// The trail's three points in image pixels: begin is the centre of the selection (or image),
// middle the point the curve passes at its half, end its far end.
struct TrailPoints {
    QPointF begin, middle, end;
};
// W: the whole image, whose diagonal adaptive lengths refer to; R: the selection or image.
TrailPoints motionTrailPoints(const MotionTrailValue& value, const Rect& W, const Rect& R);
// Bend position and offset so that the middle point falls on P.
void setTrailMiddle(MotionTrailValue& value, const Rect& W, const Rect& R, QPointF P);
// Direction and length so that the end point falls on P.
void setTrailEnd(MotionTrailValue& value, const Rect& W, const Rect& R, QPointF P);
void clampMotionTrailValue(MotionTrailValue& value);

// Motion Trail's path ('MTip'): a dashed curve from the selection's centre with a bend handle
// and an end handle in the preview, and a direction dial and a length slider on the page.
class MotionTrailInPreviewControl : public InPreviewParameterControl,
                                    public GrabPointParent,
                                    public ObjectWithActiveMode {
    Q_OBJECT

public:
    enum { MiddleHandle = 1, EndHandle = 2 };
    MotionTrailInPreviewControl(QObject* window, int key);

    QRectF boundingRect() const override;
    void paint(QPainter* painter, const QStyleOptionGraphicsItem* option, QWidget* widget) override;
    void GrabPointPressed(int id) override;
    void GrabPointMoved(int id, QPointF point) override;
    void GrabPointReleased(int id, QPointF point) override;
    int ActiveMode() override { return m_activateHelper.activeMode(); }

    const MotionTrailValue& value() const { return m_value; }
    InPreviewGrabPoint* grabPoint(int id) const { return m_grabPoints.at(id); }
    RotationControl* rotationControl() const { return m_rotationControl; }
    MultiModeSliderControl* lengthSlider() const { return m_lengthSlider; }
    TrailPoints points() const;

signals:
    void AddUndoStep();

public slots:
    void OnUndoStep();
    void SetValueWithKey(int in_key, QVariant val) override;
    void OnRotationChanged(int dummy, QVariant variant_val);
    void OnDistanceChanged(int dummy, QVariant variant_val);

protected:
    QVariant itemChange(GraphicsItemChange change, const QVariant& value) override;

private:
    void updateGrabPoints();
    void updateControls();
    void emitValue();

    MotionTrailValue m_value;
    InPreviewStyle m_style;
    InPreviewActivateHelper m_activateHelper;
    GrabPointSet m_grabPoints;
    RotationControl* m_rotationControl = nullptr;
    MultiModeSliderControl* m_lengthSlider = nullptr;
};

} // namespace lustrane
