#pragma once

#include "image/geometry/Rect.h"
#include "ui/controls/widgets/ParameterControl.h"

#include <QBrush>
#include <QCursor>
#include <QGraphicsItem>
#include <QMap>
#include <QPen>
#include <QPolygonF>

#include <vector>

class QGraphicsScene;

namespace lustrane {

class InPreviewGrabPoint;
class Preview;

// What a control with handles hears from them.
class GrabPointParent {
public:
    virtual ~GrabPointParent() = default;
    virtual void GrabPointPressed(int id) = 0;
    virtual void GrabPointMoved(int id, QPointF point) = 0;
    virtual void GrabPointReleased(int id, QPointF point) = 0;
};

// An item the mouse drags, as DragHoverHandler drives it.
class DraggableItem {
public:
    virtual ~DraggableItem() = default;
    virtual void StartDrag(QPointF mouse) = 0;
    virtual void DragTo(QPointF mouse) = 0;
    virtual void EndDrag(QPointF mouse) = 0;
    virtual QCursor HoverCursor() = 0;
    virtual QCursor DragCursor() = 0;
};

class ObjectWithActiveMode {
public:
    virtual ~ObjectWithActiveMode() = default;
    // The effect code in which the object is active.
    virtual int ActiveMode() = 0;
};

// Shows an item, enables it and lets it take hovers exactly while the window's current
// effect is the given one.
class InPreviewActivateHelper : public QObject {
    Q_OBJECT

public:
    InPreviewActivateHelper(QObject* window, int activeMode, QGraphicsItem* item);
    bool isActive() const { return m_active; }
    int activeMode() const { return m_activeMode; }

public slots:
    void OnFilterModeChanged(int new_mode);

private:
    QObject* m_window;
    int m_activeMode;
    bool m_active = false;
    QGraphicsItem* m_item;
};

// The pens and brushes of the handles and guide lines; widths are screen pixels.
class InPreviewStyle {
public:
    enum Role {
        HandlePen = 1,
        HandleHoverPen = 4,
        HandleBrush = 5,
        HandleHoverBrush = 6,
        GuideDarkPen = 7,
        GuideHoverDarkPen = 8,
        GuideLightPen = 10,
    };
    InPreviewStyle();
    // A copy of the role's pen with its width divided by the zoom.
    QPen pen(int role, double zoom) const;
    QBrush brush(int role) const;
    static QGradient withStopAlpha(QGradient gradient, double alpha);

private:
    QMap<int, QPen> m_pens;
    QMap<int, QBrush> m_brushes;
};

// Hover and drag state of an item, fed by its event handlers.
struct DragHoverHandler {
    DragHoverHandler(InPreviewActivateHelper* helper, QGraphicsItem* item, DraggableItem* draggable)
        : activateHelper(helper), item(item), draggable(draggable) {}
    void mousePress(QGraphicsSceneMouseEvent* event);
    void mouseRelease(QGraphicsSceneMouseEvent* event);
    void mouseMove(QGraphicsSceneMouseEvent* event);
    void hoverEnter(QGraphicsSceneHoverEvent* event);
    void hoverMove(QGraphicsSceneHoverEvent* event);
    void hoverLeave(QGraphicsSceneHoverEvent* event);
    bool isHovered() const { return hovered; }

    bool hovered = false;
    bool dragging = false;
    InPreviewActivateHelper* activateHelper;
    QGraphicsItem* item;
    DraggableItem* draggable;
    Qt::KeyboardModifiers modifiers;
};

// Grab points by id, not owned.
class GrabPointSet {
public:
    bool add(InPreviewGrabPoint* point);
    InPreviewGrabPoint* at(int id) const { return m_points.value(id); }
    bool isEmpty() const { return m_points.isEmpty(); }
    void showAll();
    void hideAll();
    void addToScene(QGraphicsScene* scene);

private:
    QMap<int, InPreviewGrabPoint*> m_points;
};

// The scene's root item for one control: the control's item and its handles hang from it.
// When the scene goes first it takes them back out before the scene could delete them, so
// the control (a widget of the effect's page) and its handles stay its own.
class InPreviewParameterControl;
class InPreviewAnchor : public QGraphicsItem {
public:
    explicit InPreviewAnchor(InPreviewParameterControl* owner) : owner(owner) {}
    ~InPreviewAnchor() override;
    QRectF boundingRect() const override { return QRectF(); }
    void paint(QPainter*, const QStyleOptionGraphicsItem*, QWidget*) override {}
    InPreviewParameterControl* owner;
};

// A parameter control that is also an item of the preview scene. It owns its handles: they
// die with it, and a scene that is destroyed first leaves both alone.
class InPreviewParameterControl : public ParameterControl, public QGraphicsItem {
    Q_OBJECT

public:
    explicit InPreviewParameterControl(QObject* window);
    ~InPreviewParameterControl() override;

    QVector<int> GetKeys() override { return keys; }
    // Hands a handle to this control; it is put into the scene beside the control's item.
    void adoptGrabPoint(InPreviewGrabPoint* point);
    // Puts the adopted handles into the scene the control's item is in (if not there yet).
    void addGrabPointsToScene();
    InPreviewAnchor* anchor() const { return m_anchor; }
    // Each control draws itself; these bodies only serve the base's own destructor, which
    // takes the item out of its scene when the control's part is already gone.
    QRectF boundingRect() const override { return QRectF(); }
    void paint(QPainter*, const QStyleOptionGraphicsItem*, QWidget*) override {}

protected:
    QVariant itemChange(GraphicsItemChange change, const QVariant& value) override;

    QVector<int> keys;
    QObject* window;

private:
    friend class InPreviewAnchor;
    InPreviewAnchor* m_anchor = nullptr;
    std::vector<InPreviewGrabPoint*> m_grabPoints;
    bool m_destroying = false;
};

// The preview scene behind a window (the window itself when it is one).
Preview* previewOf(QObject* window);
// The host of the image that preview shows, or null.
IHostAdapter* previewHost(QObject* window);
double previewZoom(QObject* window);
bool previewHasImage(QObject* window);
// The whole image's rectangle, or an empty one without an image.
Rect wholeImageBounds(QObject* window);
// The selection's rectangle in that image, or the whole image without a selection.
Rect selectionOrImageBounds(QObject* window);
double clampedTo(double v, double low, double high);
// The direction of (dx, dy) on screen (y down) in degrees counter-clockwise from east, 0 to 360.
double screenAngleDegrees(double dx, double dy);
std::vector<QPointF> trimSegment(QPointF p0, QPointF p1, double d);
QPolygonF lineBandPolygon(QPointF p0, QPointF p1, double w);
QRectF rectToRectF(const Rect& r);

} // namespace lustrane
