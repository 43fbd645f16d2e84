#pragma once

#include "renderkit/values/DistanceDirectionValue.h"
#include "ui/inpreview/InPreviewFramework.h"

#include <QByteArray>
#include <QMap>

namespace lustrane {

class InPreviewGrabPoint;
class MultiModeSliderControl;
class RotationControl;

// A direction and a distance (Extrude's 'EXip', Backlight's 'BLip'): one handle dragged in
// the preview at that direction and distance from the selection's centre, and a dial and a
// size slider on the effect's page.
class ExtrudeInPreviewControl : public InPreviewParameterControl,
                                public GrabPointParent,
                                public ObjectWithActiveMode {
    Q_OBJECT

public:
    ExtrudeInPreviewControl(QObject* window, int key, int filterMode);

    QRectF boundingRect() const override;
    void paint(QPainter* painter, const QStyleOptionGraphicsItem* option, QWidget* widget) override;
    void GrabPointPressed(int id) override;
    void GrabPointMoved(int id, QPointF point) override;
    void GrabPointReleased(int id, QPointF point) override;
    int ActiveMode() override { return m_activateHelper.activeMode(); }

    const DistanceDirectionValue& value() const { return m_value; }
    InPreviewGrabPoint* grabPoint() const { return m_grabPoint; }
    RotationControl* rotationControl() const { return m_rotationControl; }
    MultiModeSliderControl* distanceControl() const { return m_distanceControl; }
    InPreviewActivateHelper& activateHelper() { return m_activateHelper; }
    QString label(const char* key) const { return m_labels.value(key); }
    // The handle's place for the current value; the centre of the selection (or image).
    QPointF handlePoint() const;
    static QPointF centreOf(const Rect& r);

signals:
    void AddUndoStep();

public slots:
    void SetValueWithKey(int in_key, QVariant val) override;
    void OnRotationChanged(int dummy, QVariant variant_val);
    void OnDistanceChanged(int dummy, QVariant variant_val);
    void OnUndoStep();

protected:
    QVariant itemChange(GraphicsItemChange change, const QVariant& value) override;

private:
    void fillLabels(int filterMode);
    void placeHandle();
    void pushIntoWidgets();
    void emitValue();
    void clampValue();

    DistanceDirectionValue m_value;
    InPreviewStyle m_style;
    InPreviewActivateHelper m_activateHelper;
    InPreviewGrabPoint* m_grabPoint = nullptr;
    RotationControl* m_rotationControl = nullptr;
    MultiModeSliderControl* m_distanceControl = nullptr;
    QMap<QByteArray, QString> m_labels;
};

} // namespace lustrane
