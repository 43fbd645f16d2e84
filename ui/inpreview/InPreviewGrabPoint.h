/*
 * Keeps a draggable handle's state: its place in m_point, its radii in screen pixels, and the
 * helpers that decide whether it is active and how the mouse drives it. The owner places it with
 * setPoint and hears of drags through GrabPointParent, under the id given at construction.
 * Subclasses can change the look by overriding the three paint hooks.
 */
#pragma once

#include "ui/inpreview/InPreviewFramework.h"

#include <QGraphicsItem>
#include <QMap>

namespace lustrane {

// The round handle of an in-preview control: constant size on the screen, dragged with the
// mouse, reporting press, moves and release to its control.
class InPreviewGrabPoint : public QGraphicsItem, public DraggableItem {
public:
    InPreviewGrabPoint(int id, QObject* window, int activeMode, GrabPointParent* parent);
    ~InPreviewGrabPoint() override;

    int id() const { return m_id; }
    QPointF point() const { return m_point; }
    void setPoint(QPointF p);
    float outerRadius() const;
    Qt::KeyboardModifiers modifiers() const { return m_dragHandler.modifiers; }
    bool isActive() const { return m_activateHelper.isActive(); }
    bool hovered() const { return m_dragHandler.hovered; }
    bool dragging() const { return m_dragHandler.dragging; }
    InPreviewActivateHelper& activateHelper() { return m_activateHelper; }
    // The drawn radius in image pixels at the current zoom.
    double drawnRadius() const;

    QRectF boundingRect() const override;
    QPainterPath shape() const override;
    void paint(QPainter* painter, const QStyleOptionGraphicsItem* option, QWidget* widget) override;

    void StartDrag(QPointF mouse) override;
    void DragTo(QPointF mouse) override;
    void EndDrag(QPointF mouse) override;
    QCursor HoverCursor() override;
    QCursor DragCursor() override;

protected:
    void hoverEnterEvent(QGraphicsSceneHoverEvent* event) override;
    void hoverMoveEvent(QGraphicsSceneHoverEvent* event) override;
    void hoverLeaveEvent(QGraphicsSceneHoverEvent* event) override;
    void mousePressEvent(QGraphicsSceneMouseEvent* event) override;
    void mouseMoveEvent(QGraphicsSceneMouseEvent* event) override;
    void mouseReleaseEvent(QGraphicsSceneMouseEvent* event) override;
    QVariant itemChange(GraphicsItemChange change, const QVariant& value) override;
    // paint calls one of these three after it has checked the mode and the image, so an override
    // need not repeat those checks.
    virtual void paintIdle(QPainter* painter, const QStyleOptionGraphicsItem* option, QWidget* widget);
    virtual void paintPressed(QPainter* painter, const QStyleOptionGraphicsItem* option, QWidget* widget);
    virtual void paintHovered(QPainter* painter, const QStyleOptionGraphicsItem* option, QWidget* widget);

private:
    void paintCircle(QPainter* painter, int penRole, int brushRole);

    InPreviewStyle m_style;
    InPreviewActivateHelper m_activateHelper;
    QObject* m_window;
    QPointF m_point;
    QMap<int, QCursor> m_cursors;
    int m_id;
    // Set at the press and added to each later mouse position, so the handle keeps its distance
    // from the cursor.
    QPointF m_dragOffset;
    GrabPointParent* m_parent;
    // Takes the address of m_activateHelper, and members are built in the order they are declared,
    // so it stays below that one.
    DragHoverHandler m_dragHandler;
    float m_handleRadius = 7.0f;
    // Also sets boundingRect, so it has to exceed the drawn radius plus pen, or painting would
    // reach outside the item's bounds.
    float m_hitRadius = 15.0f;
};

} // namespace lustrane
