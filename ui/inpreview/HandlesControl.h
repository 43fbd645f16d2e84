#pragma once

#include "ui/inpreview/InPreviewFramework.h"

namespace lustrane {

// An in-preview control dragged by its body and its handles while its effect is current: it
// owns the drag handler and the list of its handles, and shows, enables and feeds them the
// same way for every effect.
class HandlesControl : public InPreviewParameterControl,
                       public GrabPointParent,
                       public DraggableItem,
                       public ObjectWithActiveMode {
    Q_OBJECT

public:
    HandlesControl(QObject* window, int effect);

    QCursor HoverCursor() override { return QCursor(Qt::SizeAllCursor); }
    QCursor DragCursor() override { return QCursor(Qt::SizeAllCursor); }
    int ActiveMode() override { return m_activateHelper.activeMode(); }
    InPreviewActivateHelper& activateHelper() { return m_activateHelper; }
    bool hovered() const { return m_dragHandler.isHovered(); }

protected:
    // A new handle of this control, id unique among its handles.
    InPreviewGrabPoint* addHandle(int id);
    InPreviewGrabPoint* handle(int id) const { return m_handles.at(id); }
    // The control was shown or hidden in the scene (on: shown while its effect is current).
    virtual void showHandles(bool on);

    void hoverEnterEvent(QGraphicsSceneHoverEvent* event) override { m_dragHandler.hoverEnter(event); }
    void hoverMoveEvent(QGraphicsSceneHoverEvent* event) override { m_dragHandler.hoverMove(event); }
    void hoverLeaveEvent(QGraphicsSceneHoverEvent* event) override { m_dragHandler.hoverLeave(event); }
    void mousePressEvent(QGraphicsSceneMouseEvent* event) override { m_dragHandler.mousePress(event); }
    void mouseMoveEvent(QGraphicsSceneMouseEvent* event) override { m_dragHandler.mouseMove(event); }
    void mouseReleaseEvent(QGraphicsSceneMouseEvent* event) override { m_dragHandler.mouseRelease(event); }
    QVariant itemChange(GraphicsItemChange change, const QVariant& value) override;

    InPreviewActivateHelper m_activateHelper;
    GrabPointSet m_handles;

private:
    int m_effect;
    DragHoverHandler m_dragHandler;
};

} // namespace lustrane
