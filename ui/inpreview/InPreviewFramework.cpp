/*
 * Provides what preview controls share: activation by effect, pens and brushes, hover and drag
 * state, handle sets, and lookups of the preview's host, zoom and bounds. An
 * InPreviewActivateHelper follows the window's effect, and DragHoverHandler drops mouse events
 * while it is inactive. A control is both a page widget and a scene item, so an InPreviewAnchor
 * stands between it and the scene. Control and anchor point at each other, and whichever is
 * destroyed first clears the other's pointer.
 */
#include "ui/inpreview/InPreviewFramework.h"

#include "render/IHostAdapter.h"
#include "ui/inpreview/InPreviewGrabPoint.h"
#include "ui/preview/Preview.h"

#include <QGraphicsScene>
#include <QGraphicsSceneHoverEvent>
#include <QGraphicsSceneMouseEvent>
#include <QLinearGradient>

#include <algorithm>
#include <cmath>

namespace lustrane {

InPreviewActivateHelper::InPreviewActivateHelper(QObject* window, int activeMode, QGraphicsItem* item)
    : m_window(window), m_activeMode(activeMode), m_item(item) {
    // The helper starts inactive and changes only through this signal, so without a window it
    // stays inactive.
    if (window)
        connect(window, SIGNAL(FilterModeChanged(int)), this, SLOT(OnFilterModeChanged(int)));
}

void InPreviewActivateHelper::OnFilterModeChanged(int new_mode) {
    // Set before the item is touched, because setVisible can trigger the item's itemChange, which
    // reads isActive.
    m_active = new_mode == m_activeMode;
    m_item->setAcceptHoverEvents(m_active);
    m_item->setEnabled(m_active);
    m_item->setVisible(m_active);
}

InPreviewStyle::InPreviewStyle() {
    const QColor base(180, 205, 255);
    const QColor darker(144, 164, 204);
    const QColor darkest(72, 82, 102);
    const QColor half(90, 102, 127);
    auto pen = [](const QColor& colour, bool dashed) {
        QPen p(QBrush(Qt::black), 2, Qt::SolidLine, Qt::SquareCap, Qt::BevelJoin);
        p.setColor(colour);
        if (dashed)
            p.setDashPattern({5, 5});
        return p;
    };
    m_pens[HandlePen] = pen(Qt::black, false);
    m_pens[HandleHoverPen] = pen(base, false);
    m_pens[GuideDarkPen] = pen(Qt::black, true);
    m_pens[GuideHoverDarkPen] = pen(half, true);
    m_pens[GuideLightPen] = pen(base, true);
    auto gradient = [](const QColor& top, const QColor& bottom) {
        QLinearGradient g(0, 0, 0, 1);
        // Coordinates from 0 to 1 span the painted shape, so the gradient runs from its top to its
        // bottom at any size.
        g.setCoordinateMode(QGradient::ObjectBoundingMode);
        g.setColorAt(0, top);
        g.setColorAt(1, bottom);
        return QBrush(withStopAlpha(g, 0.9));
    };
    m_brushes[HandleBrush] = gradient(darker, darkest);
    m_brushes[HandleHoverBrush] = gradient(base, half);
}

QGradient InPreviewStyle::withStopAlpha(QGradient gradient, double alpha) {
    QGradientStops stops = gradient.stops();
    for (QGradientStop& stop : stops)
        stop.second.setAlphaF(alpha);
    gradient.setStops(stops);
    return gradient;
}

// A width of 2 at zoom 0.5 becomes 4 image pixels, which is 2 on screen again. The zoom must not
// be 0; previewZoom guarantees that.
QPen InPreviewStyle::pen(int role, double zoom) const {
    QPen p = m_pens.value(role, QPen());
    p.setWidthF(p.widthF() / zoom);
    return p;
}

QBrush InPreviewStyle::brush(int role) const {
    return m_brushes.value(role, QBrush());
}

void DragHoverHandler::mousePress(QGraphicsSceneMouseEvent* event) {
    if (!activateHelper->isActive())
        return;
    hovered = true;
    dragging = true;
    modifiers = event->modifiers();
    if (draggable) {
        item->setCursor(draggable->DragCursor());
        draggable->StartDrag(event->pos());
    }
    item->update();
}

void DragHoverHandler::mouseMove(QGraphicsSceneMouseEvent* event) {
    if (!activateHelper->isActive())
        return;
    hovered = true;
    // Moves reach the draggable only after a press that was accepted while active.
    if (dragging && draggable) {
        modifiers = event->modifiers();
        draggable->DragTo(event->pos());
    }
    item->update();
}

void DragHoverHandler::mouseRelease(QGraphicsSceneMouseEvent* event) {
    if (!activateHelper->isActive())
        return;
    dragging = false;
    if (draggable) {
        item->setCursor(draggable->HoverCursor());
        draggable->EndDrag(event->pos());
    }
    // Cleared after EndDrag, which can still see the modifiers of the last press or move.
    modifiers = Qt::NoModifier;
    item->update();
}

void DragHoverHandler::hoverEnter(QGraphicsSceneHoverEvent*) {
    if (!activateHelper->isActive())
        return;
    hovered = true;
    if (draggable)
        item->setCursor(draggable->HoverCursor());
    item->update();
}

// Treated as an entry, so an item activated under a resting cursor becomes hovered at the next
// move.
void DragHoverHandler::hoverMove(QGraphicsSceneHoverEvent* event) {
    hoverEnter(event);
}

void DragHoverHandler::hoverLeave(QGraphicsSceneHoverEvent*) {
    if (!activateHelper->isActive())
        return;
    hovered = false;
    item->unsetCursor();
    item->update();
}

bool GrabPointSet::add(InPreviewGrabPoint* point) {
    // The first point with an id stays; a later one with the same id is not added.
    if (!m_points.contains(point->id()))
        m_points.insert(point->id(), point);
    return true;
}

void GrabPointSet::showAll() {
    for (InPreviewGrabPoint* p : m_points)
        p->setVisible(true);
}

void GrabPointSet::hideAll() {
    for (InPreviewGrabPoint* p : m_points)
        p->setVisible(false);
}

void GrabPointSet::addToScene(QGraphicsScene* scene) {
    for (InPreviewGrabPoint* p : m_points)
        if (!p->scene())
            scene->addItem(p);
}

InPreviewAnchor::~InPreviewAnchor() {
    // Reached when the scene clears itself first: the control and its handles leave it.
    if (owner)
        owner->m_anchor = nullptr;
    if (QGraphicsScene* s = scene())
        for (QGraphicsItem* child : childItems())
            s->removeItem(child);
}

InPreviewParameterControl::InPreviewParameterControl(QObject* window) : window(window) {
    setFlag(ItemHasNoContents, false);
}

InPreviewParameterControl::~InPreviewParameterControl() {
    // Keeps itemChange from hanging the item on an anchor while it is being taken apart.
    m_destroying = true;
    for (InPreviewGrabPoint* p : m_grabPoints)
        delete p;
    if (m_anchor) {
        // Cleared first so that the anchor's destructor does not write into this control. The item
        // then leaves the scene and its parent, otherwise deleting the anchor would delete it as a
        // child.
        m_anchor->owner = nullptr;
        if (scene())
            scene()->removeItem(this);
        delete m_anchor;
    }
}

void InPreviewParameterControl::adoptGrabPoint(InPreviewGrabPoint* point) {
    m_grabPoints.push_back(point);
}

void InPreviewParameterControl::addGrabPointsToScene() {
    if (!m_anchor)
        return;
    for (InPreviewGrabPoint* p : m_grabPoints)
        if (!p->scene())
            p->setParentItem(m_anchor);
}

QVariant InPreviewParameterControl::itemChange(GraphicsItemChange change, const QVariant& value) {
    if (change == ItemSceneHasChanged && !m_destroying) {
        QGraphicsScene* s = value.value<QGraphicsScene*>();
        if (s && !parentItem()) {
            // Added by the window as a top-level item: hang it from an anchor of our own.
            if (!m_anchor)
                m_anchor = new InPreviewAnchor(this);
            // The anchor enters the scene before the item hangs from it, because an item shares
            // its parent's scene.
            if (m_anchor->scene() != s)
                s->addItem(m_anchor);
            setParentItem(m_anchor);
        }
    }
    return QGraphicsItem::itemChange(change, value);
}

Preview* previewOf(QObject* window) {
    if (!window)
        return nullptr;
    if (auto* p = qobject_cast<Preview*>(window))
        return p;
    return window->findChild<Preview*>();
}

IHostAdapter* previewHost(QObject* window) {
    const Preview* p = previewOf(window);
    return p ? p->host() : nullptr;
}

double previewZoom(QObject* window) {
    const Preview* p = previewOf(window);
    const double z = p ? double(float(p->zoom())) : 0.0;
    // Callers divide by the result, so it has a floor, which is also the answer without a preview.
    return z < 0.0001 ? 0.0001 : z;
}

bool previewHasImage(QObject* window) {
    const Preview* p = previewOf(window);
    if (!p || p->zoom() < 0.0000001)
        return false;
    IHostAdapter* host = p->host();
    // A whole-image rectangle of zero height counts as no image.
    return host && host->currentWholeImageBounds().top != host->currentWholeImageBounds().bottom;
}

Rect wholeImageBounds(QObject* window) {
    IHostAdapter* host = previewHost(window);
    return host ? host->currentWholeImageBounds() : Rect();
}

double clampedTo(double v, double low, double high) {
    // A NaN fails the comparison and comes out as low.
    return v > low ? std::min(v, high) : low;
}

double screenAngleDegrees(double dx, double dy) {
    double a = std::atan2(-dy, dx);
    // Straight down, (0, 10), gives -90 degrees and becomes 270.
    if (a < 0)
        a += 6.283185307;
    return clampedTo(a * 57.29577951, 0.0, 360.0);
}

Rect selectionOrImageBounds(QObject* window) {
    IHostAdapter* host = previewHost(window);
    if (!host)
        return Rect();
    const Rect mask = host->currentMaskRect();
    return mask.isEmpty() ? host->currentWholeImageBounds() : mask;
}

// Moves both ends inwards by d: (0, 0) to (10, 0) with d 2 gives (2, 0) and (8, 0). With d above
// half the length the ends cross. A segment of almost no length is treated as pointing east, which
// avoids a division by zero.
std::vector<QPointF> trimSegment(QPointF p0, QPointF p1, double d) {
    const QPointF v = p1 - p0;
    const double length = std::hypot(v.x(), v.y());
    const QPointF u = length < 1e-10 ? QPointF(1, 0) : v / length;
    return {p0 + d * u, p1 - d * u};
}

QPolygonF lineBandPolygon(QPointF p0, QPointF p1, double w) {
    const QPointF v = p1 - p0;
    const double length = std::hypot(v.x(), v.y());
    // The unit normal, so the band reaches w to each side and is 2w wide: (0, 0) to (10, 0) with w
    // 2 covers y from -2 to 2.
    const QPointF n = length < 1e-10 ? QPointF(1, 0) : QPointF(v.y(), -v.x()) / length;
    return QPolygonF({p0 - w * n, p0 + w * n, p1 + w * n, p1 - w * n});
}

QRectF rectToRectF(const Rect& r) {
    return QRectF(r.left, r.top, r.right - r.left, r.bottom - r.top);
}

} // namespace lustrane
