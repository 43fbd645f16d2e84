#pragma once

#include "filter/values/ColorGradient.h"
#include "filter/values/VTColor.h"

#include <QBrush>
#include <QGraphicsObject>
#include <QImage>
#include <QPen>

#include <cstdint>

namespace lustrane {

using fixdec = std::int32_t;

enum class StopType { Opacity = 0, Color = 1 };

class HalfStopItem;

// Strip geometry: stops run over x 0..249, markers over 1..250.
namespace strip {
int stopX(fixdec location);
fixdec locationOfX(double x);
// A marker's absolute location and x for its stop, the next stop and the midpoint.
fixdec markerLocation(fixdec location, fixdec next, fixdec midpoint);
int markerX(fixdec location, fixdec next, fixdec midpoint);
} // namespace strip

// A draggable stop of the strip; the control keeps the books, the stop reports.
class GradientStopItem : public QGraphicsObject {
    Q_OBJECT

public:
    GradientStopItem(StopType type, ColorGradient* model);

    StopType stopType() const { return m_type; }
    fixdec location() const { return m_location; }
    void setLocation(fixdec location) { m_location = location; }
    HalfStopItem* marker() const { return m_marker; }
    void setMarker(HalfStopItem* marker) { m_marker = marker; }
    bool isPulledOff() const { return m_pulledOff; }
    bool isShown() const { return m_visible; }
    bool moved() const { return m_moved; }
    void setCollision(bool collision) { m_collision = collision; }
    bool collision() const { return m_collision; }
    int stripY() const { return m_y; }
    // Starts a drag of this stop at a scene position, as a press on it does; the control
    // calls it for a stop it has just created under a press.
    void beginDrag(QPointF scenePos);
    void setPressed(bool pressed) { m_pressed = pressed; }
    void setMoved(bool moved) { m_moved = moved; }

    QBrush valueBrush;
    QPen valuePen;

signals:
    void PositionChanged(fixdec oldPos, fixdec newPos);
    void ValueChanged();
    void StopChangeRequested(GradientStopItem* item);
    void StopSelected(GradientStopItem* item);
    void PulledOff(GradientStopItem* item, bool state);
    void StopRemoved(GradientStopItem* item);
    void SendUpdate();
    void OpacityChanged(fixdec val);

protected:
    void mousePressEvent(QGraphicsSceneMouseEvent* event) override;
    void mouseMoveEvent(QGraphicsSceneMouseEvent* event) override;
    void mouseReleaseEvent(QGraphicsSceneMouseEvent* event) override;
    void mouseDoubleClickEvent(QGraphicsSceneMouseEvent* event) override;
    QVariant itemChange(GraphicsItemChange change, const QVariant& value) override;
    // Paints the frame, tip and selection mark shared by both kinds.
    void paintFrame(QPainter* painter, bool tipDown);
    bool markedSelected() const;
    void updatePullOff(QPointF requested);

    int m_y;
    int m_minX = 0;
    int m_maxX = 249;
    int m_pullOffY;
    bool m_visible = true;
    bool m_pressed = false;
    QBrush m_frameBrush{Qt::white, Qt::SolidPattern};
    QPen m_framePen{Qt::black, 1};
    ColorGradient* m_model;
    HalfStopItem* m_marker = nullptr;
    StopType m_type;
    fixdec m_location = 0;
    bool m_pulledOff = false;
    bool m_moved = false;
    bool m_collision = false;
    QPointF m_dragStartPos;
    QPointF m_dragStartScene;
};

class ColorStopItem : public GradientStopItem {
    Q_OBJECT

public:
    ColorStopItem(const VTColor& color, ColorGradient* model);
    VTColor color() const { return m_color; }
    void setColor(const VTColor& color);
    QRectF boundingRect() const override { return QRectF(0, 0, 11, 15); }
    void paint(QPainter* painter, const QStyleOptionGraphicsItem* option, QWidget* widget) override;

private:
    VTColor m_color;
};

class OpacityStopItem : public GradientStopItem {
    Q_OBJECT

public:
    OpacityStopItem(fixdec opacity, ColorGradient* model);
    fixdec opacity() const { return m_opacity; }
    void setOpacity(fixdec opacity) { m_opacity = opacity; }
    QRectF boundingRect() const override { return QRectF(0, 0, 11, 15); }
    void paint(QPainter* painter, const QStyleOptionGraphicsItem* option, QWidget* widget) override;

protected:
    void wheelEvent(QGraphicsSceneWheelEvent* event) override;

private:
    fixdec m_opacity;
};

// The midpoint marker after a stop.
class HalfStopItem : public QGraphicsObject {
    Q_OBJECT

public:
    HalfStopItem(GradientStopItem* owner, StopType type, ColorGradient* model, fixdec midpoint);

    fixdec midpoint() const { return m_midpoint; }
    void setMidpoint(fixdec midpoint) { m_midpoint = midpoint; }
    GradientStopItem* owner() const { return m_owner; }
    void setShown(bool shown) {
        m_visible = shown;
        update();
    }
    bool isShown() const { return m_visible; }
    int stripY() const { return m_y; }
    fixdec nextStopLocation() const;
    QRectF boundingRect() const override { return QRectF(0, 0, 11, 11); }
    void paint(QPainter* painter, const QStyleOptionGraphicsItem* option, QWidget* widget) override;

signals:
    void PositionChanged(GradientStopItem* stop, fixdec newPos);
    void SendUpdate();

protected:
    void mousePressEvent(QGraphicsSceneMouseEvent* event) override;
    void mouseMoveEvent(QGraphicsSceneMouseEvent* event) override;
    void mouseReleaseEvent(QGraphicsSceneMouseEvent* event) override;
    QVariant itemChange(GraphicsItemChange change, const QVariant& value) override;

private:
    int m_y;
    int m_xOffset = -5;
    QPen m_pen{Qt::black, 1};
    StopType m_type;
    bool m_moved = false;
    fixdec m_midpoint;
    bool m_visible = true;
    bool m_pressed = false;
    GradientStopItem* m_owner;
    ColorGradient* m_model;
    QPointF m_dragStartPos;
    QPointF m_dragStartScene;
};

// An invisible area of the strip that turns a click into a request for a new stop.
class StopBackgroundItem : public QGraphicsObject {
    Q_OBJECT

public:
    StopBackgroundItem();
    QRectF boundingRect() const override { return QRectF(0, 0, 250, 15); }
    void paint(QPainter*, const QStyleOptionGraphicsItem*, QWidget*) override {}
    bool hovering() const { return m_hovering; }

signals:
    void NewStopRequest(QPointF pos);

protected:
    void hoverEnterEvent(QGraphicsSceneHoverEvent* event) override;
    void hoverMoveEvent(QGraphicsSceneHoverEvent* event) override;
    void hoverLeaveEvent(QGraphicsSceneHoverEvent* event) override;
    void mousePressEvent(QGraphicsSceneMouseEvent* event) override;

private:
    bool m_hovering = false;
};

// The gradient over a checkerboard. The picture is rebuilt when invalidated (a change of
// the model) or when the enabled state changes, not on every paint.
class ColorGradientItem : public QGraphicsItem {
public:
    explicit ColorGradientItem(ColorGradient* model) : m_model(model) {}
    QRectF boundingRect() const override { return QRectF(0, 0, 251, 21); }
    void paint(QPainter* painter, const QStyleOptionGraphicsItem* option, QWidget* widget) override;
    void invalidate() {
        m_stale = true;
        update();
    }
    const QImage& picture();
    int rebuildCount() const { return m_rebuilds; }

protected:
    QVariant itemChange(GraphicsItemChange change, const QVariant& value) override;

private:
    ColorGradient* m_model;
    QImage m_picture;
    bool m_stale = true;
    bool m_builtEnabled = true;
    int m_rebuilds = 0;
};

} // namespace lustrane

Q_DECLARE_METATYPE(lustrane::GradientStopItem*)
