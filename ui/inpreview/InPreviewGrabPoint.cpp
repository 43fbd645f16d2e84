/*
 * Draws a round handle over the preview and turns mouse events on it into calls on its parent.
 * Hover and mouse events go to the drag handler, which is given this object as its draggable item;
 * StartDrag, DragTo and EndDrag then keep m_point up to date and pass it on. The radii are screen
 * sizes divided by the zoom, so the handle looks equally large however far the image is zoomed.
 * Painting and mouse presses need the active mode.
 */
#include "ui/inpreview/InPreviewGrabPoint.h"

#include "ui/controls/ControlResources.h"

#include <QGraphicsSceneMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPixmap>

namespace lustrane {

InPreviewGrabPoint::InPreviewGrabPoint(int id, QObject* window, int activeMode, GrabPointParent* parent)
    : m_activateHelper(window, activeMode, this), m_window(window), m_id(id), m_parent(parent),
      m_dragHandler(&m_activateHelper, this, this) {
    ensureControlResources();
    const QPixmap picture(QStringLiteral(":/cursors/sharktooth"));
    // A picture that fails to load leaves the map empty, and HoverCursor then returns the default
    // cursor. The hot spot of -1, -1 makes Qt use the centre of the picture.
    if (!picture.isNull())
        m_cursors.insert(1, QCursor(picture, -1, -1));
    setAcceptHoverEvents(true);
}

InPreviewGrabPoint::~InPreviewGrabPoint() = default;

// Moves the handle without telling the parent, so a control can place handles from its value
// without starting a new round of reports.
void InPreviewGrabPoint::setPoint(QPointF p) {
    prepareGeometryChange();
    m_point = p;
}

float InPreviewGrabPoint::outerRadius() const {
    // The drawn rim (radius and pen) in image pixels, plus one pixel of air.
    const double z = previewZoom(m_window);
    // With the radius of 7, zoom 1 gives 9 + 1 = 10 and zoom 2 gives 4.5 + 1 = 5.5.
    return float((m_handleRadius + 2.0) / z + 1.0);
}

double InPreviewGrabPoint::drawnRadius() const {
    return m_handleRadius / previewZoom(m_window);
}

QRectF InPreviewGrabPoint::boundingRect() const {
    const double h = m_hitRadius / previewZoom(m_window);
    return QRectF(m_point.x() - h, m_point.y() - h, 2 * h, 2 * h);
}

QPainterPath InPreviewGrabPoint::shape() const {
    QPainterPath path;
    path.addEllipse(boundingRect());
    return path;
}

void InPreviewGrabPoint::paint(QPainter* painter, const QStyleOptionGraphicsItem* option, QWidget* widget) {
    if (!m_activateHelper.isActive() || !previewHasImage(m_window))
        return;
    painter->setRenderHint(QPainter::Antialiasing);
    if (!m_dragHandler.hovered)
        paintIdle(painter, option, widget);
    else if (m_dragHandler.dragging)
        paintPressed(painter, option, widget);
    else
        paintHovered(painter, option, widget);
}

void InPreviewGrabPoint::paintCircle(QPainter* painter, int penRole, int brushRole) {
    const double z = previewZoom(m_window);
    const double r = m_handleRadius / z;
    QPainterPath circle;
    circle.addEllipse(m_point, r, r);
    painter->setPen(m_style.pen(penRole, z));
    // Role 0 stands for no fill: a pressed handle is a bare ring and leaves the image below it
    // visible.
    painter->setBrush(brushRole ? m_style.brush(brushRole) : QBrush());
    painter->drawPath(circle);
}

void InPreviewGrabPoint::paintIdle(QPainter* painter, const QStyleOptionGraphicsItem*, QWidget*) {
    paintCircle(painter, InPreviewStyle::HandlePen, InPreviewStyle::HandleBrush);
}

void InPreviewGrabPoint::paintPressed(QPainter* painter, const QStyleOptionGraphicsItem*, QWidget*) {
    paintCircle(painter, InPreviewStyle::HandleHoverPen, 0);
}

void InPreviewGrabPoint::paintHovered(QPainter* painter, const QStyleOptionGraphicsItem*, QWidget*) {
    paintCircle(painter, InPreviewStyle::HandleHoverPen, InPreviewStyle::HandleHoverBrush);
}

void InPreviewGrabPoint::StartDrag(QPointF mouse) {
    const QPointF d = m_point - mouse;
    // The offset is cut to whole pixels toward zero: a point at 100.6 gripped at 97.2 gives 3, so
    // a DragTo at 97.2 puts it at 100.2.
    m_dragOffset = QPointF(double(int(d.x())), double(int(d.y())));
    if (m_parent)
        m_parent->GrabPointPressed(m_id);
}

void InPreviewGrabPoint::DragTo(QPointF mouse) {
    prepareGeometryChange();
    m_point = mouse + m_dragOffset;
    // The parent may call setPoint from inside this call, for example to pull the handle back to a
    // clamped place.
    if (m_parent)
        m_parent->GrabPointMoved(m_id, m_point);
}

void InPreviewGrabPoint::EndDrag(QPointF) {
    if (m_parent)
        m_parent->GrabPointReleased(m_id, m_point);
}

QCursor InPreviewGrabPoint::HoverCursor() {
    return m_cursors.value(1, QCursor());
}

QCursor InPreviewGrabPoint::DragCursor() {
    return HoverCursor();
}

void InPreviewGrabPoint::hoverEnterEvent(QGraphicsSceneHoverEvent* event) {
    m_dragHandler.hoverEnter(event);
}

void InPreviewGrabPoint::hoverMoveEvent(QGraphicsSceneHoverEvent* event) {
    m_dragHandler.hoverMove(event);
}

void InPreviewGrabPoint::hoverLeaveEvent(QGraphicsSceneHoverEvent* event) {
    m_dragHandler.hoverLeave(event);
}

void InPreviewGrabPoint::mousePressEvent(QGraphicsSceneMouseEvent* event) {
    if (!m_activateHelper.isActive()) {
        // An ignored press goes on to the items below, and this item gets no moves or release for
        // it.
        event->ignore();
        return;
    }
    m_dragHandler.mousePress(event);
}

void InPreviewGrabPoint::mouseMoveEvent(QGraphicsSceneMouseEvent* event) {
    m_dragHandler.mouseMove(event);
}

void InPreviewGrabPoint::mouseReleaseEvent(QGraphicsSceneMouseEvent* event) {
    m_dragHandler.mouseRelease(event);
}

QVariant InPreviewGrabPoint::itemChange(GraphicsItemChange change, const QVariant& value) {
    if (change == ItemVisibleHasChanged) {
        // A handle that is hidden, or shown outside its mode, takes neither hover nor mouse
        // events.
        const bool on = value.toBool() && m_activateHelper.isActive();
        setAcceptHoverEvents(on);
        setEnabled(on);
    }
    return QGraphicsItem::itemChange(change, value);
}

} // namespace lustrane
