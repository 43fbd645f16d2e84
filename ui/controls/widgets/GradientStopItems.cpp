/*
 * Draws and edits a colour gradient on a strip 249 pixels long: draggable stops for colour and
 * opacity, markers for the midpoints between them, a background that asks for new stops and a
 * preview of the result. Locations are fixed-point numbers in which 65536 stands for 1.0. Dragging
 * runs through itemChange, where an item corrects the requested position, updates its own number
 * and emits a signal. Dragged items leave the model alone and rely on receivers of their signals
 * to store the change, whereas the wheel on an opacity stop writes to the model directly.
 */
#include "ui/controls/widgets/GradientStopItems.h"

#include "filter/values/ColorGradientEvaluator.h"
#include "ui/controls/widgets/VTColorQt.h"

#include <QCursor>
#include <QGraphicsScene>
#include <QGraphicsSceneHoverEvent>
#include <QGraphicsSceneMouseEvent>
#include <QGraphicsSceneWheelEvent>
#include <QPainter>

#include <algorithm>
#include <cmath>
#include <set>

namespace lustrane {

namespace {
const QColor kDisabled("#999999");

// Run by the initialiser of kStopPointerType at program start, so Qt knows the pointer type by
// name before an item can send it through a signal.
int registerStopPointer() {
    return qRegisterMetaType<GradientStopItem*>("GradientStopItem*");
}
const int kStopPointerType = registerStopPointer();
} // namespace

namespace strip {
// Truncates to whole pixels: 32768, the middle, is 124.5 and gives 124, while 65536 gives 249.
int stopX(fixdec location) {
    return int(249.0 * (location / 65536.0));
}
// Rounds to the nearest location, so pixel 1 is 263 and pixel 249 is exactly 65536.
fixdec locationOfX(double x) {
    return fixdec(std::floor(x / 249.0 * 65536.0 + 0.5));
}
// The midpoint is a fraction of the way to the next stop. From 16384 to 49152 with a midpoint of
// 16384, a quarter, the marker sits at 16384 + 8192 = 24576. The product needs 64 bits, because
// 65536 * 65536 does not fit in 32.
fixdec markerLocation(fixdec location, fixdec next, fixdec midpoint) {
    return fixdec(location + ((std::int64_t(midpoint) * (std::int64_t(next) - location)) >> 16));
}
int markerX(fixdec location, fixdec next, fixdec midpoint) {
    return int(249.0 * (markerLocation(location, next, midpoint) / 65536.0) + (-5) + 5);
}
} // namespace strip

// Colour stops lie along the lower edge and are pulled off downwards, opacity stops along the
// upper edge and upwards; that is why the rest height and the pull-off limit are chosen together.
GradientStopItem::GradientStopItem(StopType type, ColorGradient* model)
    : m_y(type == StopType::Color ? 37 : 0), m_pullOffY(type == StopType::Color ? 53 : -8), m_model(model),
      m_type(type) {
    (void)kStopPointerType;
    // ItemSendsGeometryChanges is what makes Qt call itemChange for moves. Without it the limits
    // and the collision search would never run.
    setFlags(ItemIsMovable | ItemIsSelectable | ItemSendsGeometryChanges);
    valuePen.setWidth(1);
}

// A selected midpoint marker highlights its stop as well.
bool GradientStopItem::markedSelected() const {
    return isSelected() || (m_marker && m_marker->isSelected());
}

// Notes where the drag starts and takes the mouse, so that later moves arrive at this item;
// mouseReleaseEvent gives the grab back.
void GradientStopItem::beginDrag(QPointF scenePos) {
    m_dragStartPos = pos();
    m_dragStartScene = scenePos;
    grabMouse();
}

void GradientStopItem::mousePressEvent(QGraphicsSceneMouseEvent* event) {
    QGraphicsObject::mousePressEvent(event);
    // The base class selects on the left button only, so a right press gets its selection here,
    // after the others are cleared.
    if (!isSelected()) {
        if (scene())
            scene()->clearSelection();
        setSelected(true);
    }
    m_pressed = true;
    m_moved = false;
    m_dragStartPos = pos();
    m_dragStartScene = event->scenePos();
    emit StopSelected(this);
}

void GradientStopItem::mouseMoveEvent(QGraphicsSceneMouseEvent* event) {
    if (!m_pressed || !(event->buttons() & Qt::LeftButton))
        return;
    // Measured from the start of the drag and not from the last move, so the stop meets the
    // pointer again after having been held at a limit.
    const QPointF requested = m_dragStartPos + event->scenePos() - m_dragStartScene;
    // A request for the very position the stop holds never reaches itemChange; coming
    // straight back onto the strip must still put the stop back.
    if (requested == pos())
        updatePullOff(requested);
    else
        setPos(requested);
}

void GradientStopItem::mouseReleaseEvent(QGraphicsSceneMouseEvent* event) {
    if (scene() && scene()->mouseGrabberItem() == this)
        ungrabMouse();
    // Cleared before the signals go out, so a move made by a receiver cannot count as dragging in
    // updatePullOff.
    m_pressed = false;
    if (event->button() == Qt::RightButton)
        emit StopChangeRequested(this);
    if (event->button() != Qt::LeftButton)
        return;
    if (m_pulledOff)
        emit StopRemoved(this); // the control takes this item away: nothing may follow
    else if (m_moved)
        emit SendUpdate();
}

// Qt delivers a double click in place of the second press, so the press handling is run by hand
// before the edit is requested.
void GradientStopItem::mouseDoubleClickEvent(QGraphicsSceneMouseEvent* event) {
    mousePressEvent(event);
    emit StopChangeRequested(this);
}

// Whatever is returned for ItemPositionChange becomes the new position. This slides the stop along
// the strip only, with y fixed, and looks for a free pixel when the wanted one is taken.
QVariant GradientStopItem::itemChange(GraphicsItemChange change, const QVariant& value) {
    if (change != ItemPositionChange || !scene())
        return QGraphicsObject::itemChange(change, value);
    m_collision = false;
    m_moved = true;
    // A stop at location 0 is pinned and cannot be dragged away from the start.
    if (m_location == 0)
        return pos();
    const QPointF requested = value.toPointF();
    int x = requested.x() < m_minX + 1 ? 1 : int(std::min(requested.x(), double(m_maxX)));

    const fixdec old = m_location;
    std::set<int> tried;
    for (;;) {
        m_location = strip::locationOfX(x);
        setZValue(m_location / 65536.0);
        // A receiver can object by having m_collision set. The flag is read right after the emit,
        // so that receiver must run synchronously; a queued connection would answer too late.
        emit PositionChanged(old, m_location);
        if (!m_collision)
            break;
        tried.insert(x);
        // The search continues in the direction of the move and turns inwards at either end. If
        // 248 and 249 are both taken and 249 is m_maxX, the next candidate is 248 again, which is
        // already in the tried set, and the search gives up instead of bouncing for ever.
        const int next = x == 1 ? 2 : x == m_maxX ? m_maxX - 1 : (old < m_location ? x + 1 : x - 1);
        if (next < 1 || next > m_maxX || tried.count(next)) {
            // Every pixel the search could try is taken: the stop stays where it was.
            m_location = old;
            m_collision = false;
            setZValue(old / 65536.0);
            x = int(pos().x());
            break;
        }
        x = next;
    }

    // Takes the unclamped request, since the corrected position can never lie off the strip.
    updatePullOff(requested);
    return QPointF(x, pos().y());
}

// Pulling off only hides the stop and its marker; removal waits for the release, so dragging back
// restores both. Signals go out only when the state flips. A colour stop resting at y 37 is off
// beyond 53, an opacity stop resting at 0 is off above -8, and sideways the margin is 11 pixels
// past the limits.
void GradientStopItem::updatePullOff(QPointF requested) {
    if (m_pressed && m_location != 0) {
        const bool offVertically =
            m_type == StopType::Color ? requested.y() > m_pullOffY : requested.y() < m_pullOffY;
        const bool offHorizontally = requested.x() < m_minX - 11 || requested.x() > m_maxX + 11;
        const bool off = offVertically || offHorizontally;
        if (!m_pulledOff && off) {
            m_pulledOff = true;
            m_visible = false;
            if (m_marker)
                m_marker->setShown(false);
            update();
            emit PulledOff(this, true);
        } else if (m_pulledOff && !off) {
            m_pulledOff = false;
            m_visible = true;
            if (m_marker)
                m_marker->setShown(true);
            update();
            emit PulledOff(this, false);
        }
    }
}

// Tip down is the opacity form, with the body above and its point at (5, 14); tip up is the colour
// form, with the point at (5, 0).
void GradientStopItem::paintFrame(QPainter* painter, bool tipDown) {
    const bool enabled = isEnabled();
    painter->setPen(enabled ? m_framePen : QPen(kDisabled, 1));
    painter->setBrush(enabled ? m_frameBrush : QBrush(kDisabled));
    const QColor outer = enabled ? QColor(Qt::black) : kDisabled;
    const QColor inner = enabled ? QColor(Qt::white) : kDisabled;
    const QColor mark = !enabled ? kDisabled : markedSelected() ? QColor(Qt::white) : QColor(Qt::black);
    if (tipDown) {
        painter->drawRect(0, 0, 9, 8);
        painter->setPen(outer);
        painter->drawLine(1, 10, 5, 14);
        painter->drawLine(5, 14, 9, 10);
        painter->setPen(inner);
        painter->drawLine(1, 9, 5, 13);
        painter->drawLine(5, 13, 9, 9);
        painter->setPen(mark);
        // Fills the arrow row by row, from x 2..8 in the first row to x 5 alone in the fourth.
        for (int row = 0; row < 4; ++row)
            for (int x = 2 + row; x <= 8 - row; ++x)
                painter->drawPoint(x, 9 + row);
    } else {
        painter->drawRect(0, 5, 9, 8);
        painter->setPen(outer);
        painter->drawLine(1, 4, 5, 0);
        painter->drawLine(5, 0, 9, 4);
        painter->setPen(inner);
        painter->drawLine(1, 5, 5, 1);
        painter->drawLine(5, 1, 9, 5);
        painter->setPen(mark);
        for (int row = 0; row < 4; ++row)
            for (int x = 5 - row; x <= 5 + row; ++x)
                painter->drawPoint(x, 2 + row);
    }
}

ColorStopItem::ColorStopItem(const VTColor& color, ColorGradient* model)
    : GradientStopItem(StopType::Color, model) {
    setColor(color);
}

// Brush and pen are derived from the colour, so a change has to come through here for the swatch
// to follow.
void ColorStopItem::setColor(const VTColor& color) {
    m_color = color;
    const QColor c = toQColor(color);
    valueBrush = QBrush(c, Qt::SolidPattern);
    valuePen = QPen(c, 1);
    update();
}

void ColorStopItem::paint(QPainter* painter, const QStyleOptionGraphicsItem*, QWidget*) {
    // A pulled-off stop stays in the scene and keeps its drag, so it has to skip its own drawing.
    if (!m_visible)
        return;
    paintFrame(painter, false);
    if (!isEnabled())
        return;
    painter->setPen(valuePen);
    painter->setBrush(valueBrush);
    painter->drawRect(2, 7, 5, 4);
}

OpacityStopItem::OpacityStopItem(fixdec opacity, ColorGradient* model)
    : GradientStopItem(StopType::Opacity, model), m_opacity(opacity) {
    valueBrush = QBrush(Qt::black, Qt::SolidPattern);
    valuePen = QPen(Qt::black, 1);
}

void OpacityStopItem::paint(QPainter* painter, const QStyleOptionGraphicsItem*, QWidget*) {
    if (!m_visible)
        return;
    paintFrame(painter, true);
    if (!isEnabled())
        return;
    // Saved and restored so that the stop's opacity fades only the swatch and does not leak into
    // later drawing.
    painter->save();
    painter->setOpacity(m_opacity / 65536.0);
    painter->setPen(valuePen);
    painter->setBrush(valueBrush);
    painter->drawRect(2, 2, 5, 4);
    painter->restore();
}

void OpacityStopItem::wheelEvent(QGraphicsSceneWheelEvent* event) {
    GradientStopItem::wheelEvent(event);
    if (!isSelected())
        return;
    // One wheel event changes the opacity by 3277, about a twentieth of 65536, and the result is
    // clamped: 65536 goes down to 62259, and 1000 goes down to 0.
    m_opacity = std::min(std::max(m_opacity + (event->delta() <= 0 ? -3277 : 3277), 0), 65536);
    auto found = m_model->opacityStops().find(m_location);
    // Replacing the stop needs a complete value, so the midpoint is carried over from the model.
    if (found != m_model->opacityStops().end())
        m_model->setOpacityStop(m_location, OpacityStopValue{m_opacity, found->second.midpoint});
    update();
    emit ValueChanged();
    emit OpacityChanged(m_opacity);
    emit SendUpdate();
}

HalfStopItem::HalfStopItem(GradientStopItem* owner, StopType type, ColorGradient* model, fixdec midpoint)
    : m_y(type == StopType::Color ? 37 : 4), m_type(type), m_midpoint(midpoint), m_owner(owner),
      m_model(model) {
    setFlags(ItemIsMovable | ItemIsSelectable | ItemSendsGeometryChanges);
}

// The markers measure against this. The last stop, or one the model does not hold at the owner's
// location, gets the end of the strip: with stops at 0 and 20000, the one at 20000 yields 65536.
fixdec HalfStopItem::nextStopLocation() const {
    const fixdec own = m_owner->location();
    if (m_type == StopType::Color) {
        const auto& stops = m_model->colorStops();
        if (!stops.count(own))
            return 65536;
        auto next = stops.upper_bound(own);
        return next == stops.end() ? 65536 : next->first;
    }
    const auto& stops = m_model->opacityStops();
    if (!stops.count(own))
        return 65536;
    auto next = stops.upper_bound(own);
    return next == stops.end() ? 65536 : next->first;
}

void HalfStopItem::mousePressEvent(QGraphicsSceneMouseEvent* event) {
    m_pressed = true;
    // The repaint is only scheduled here. By the time it runs, the base class has selected the
    // marker and the owner draws itself highlighted.
    m_owner->update();
    m_moved = false;
    m_dragStartPos = pos();
    m_dragStartScene = event->scenePos();
    emit m_owner->StopSelected(m_owner);
    QGraphicsObject::mousePressEvent(event);
}

void HalfStopItem::mouseMoveEvent(QGraphicsSceneMouseEvent* event) {
    if (m_pressed && (event->buttons() & Qt::LeftButton))
        setPos(m_dragStartPos + event->scenePos() - m_dragStartScene);
}

void HalfStopItem::mouseReleaseEvent(QGraphicsSceneMouseEvent* event) {
    m_pressed = false;
    if (m_moved)
        emit SendUpdate();
    QGraphicsObject::mouseReleaseEvent(event);
}

QVariant HalfStopItem::itemChange(GraphicsItemChange change, const QVariant& value) {
    // Only a drag is corrected. Positions set by code while the marker is not pressed are taken as
    // they are and leave the midpoint alone.
    if (change != ItemPositionChange || !m_pressed || !scene())
        return QGraphicsObject::itemChange(change, value);
    m_moved = true;
    const QPointF requested = value.toPointF();
    const fixdec next = nextStopLocation();
    const int p = int(249.0 * m_owner->location() / 65536.0);
    const int q = int(249.0 * next / 65536.0);
    // The limits hold the marker 5 pixels away from the stops on either side.
    const int lower = int(m_owner->x() + 5);
    const int upper = q - 5;
    const double x = requested.x() < lower ? lower : std::min(requested.x(), double(upper));
    // Two stops on one pixel leave no room: the marker stays half way.
    m_midpoint = q == p ? 32768 : fixdec(std::floor((x - p) / (q - p) * 65536.0 + 0.5));
    // Sends the fraction between the two stops, not a location. With the stops at pixels 0 and
    // 249, a marker at 100 gives 100 / 249 * 65536, rounded to 26320.
    emit PositionChanged(m_owner, m_midpoint);
    return QPointF(x, pos().y());
}

void HalfStopItem::paint(QPainter* painter, const QStyleOptionGraphicsItem*, QWidget*) {
    if (!m_visible)
        return;
    const bool enabled = isEnabled();
    painter->setBrush(QBrush(Qt::transparent, Qt::SolidPattern));
    painter->setPen(enabled ? m_pen : QPen(kDisabled, 1));
    const QPointF diamond[] = {{5, 1}, {9, 5}, {5, 9}, {1, 5}};
    painter->drawConvexPolygon(diamond, 4);
    if (!enabled)
        return;
    painter->setPen(Qt::white);
    for (int y = 2; y <= 8; ++y) {
        // Fills the diamond row by row: x 2..8 on the middle row y 5, and x 5 alone at y 2 and y
        // 8.
        const int half = 3 - std::abs(y - 5);
        for (int x = 5 - half; x <= 5 + half; ++x)
            painter->drawPoint(x, y);
    }
}

StopBackgroundItem::StopBackgroundItem() {
    setAcceptHoverEvents(true);
}

// Entering counts as a move too, so a press right after the pointer arrived still adds a stop.
void StopBackgroundItem::hoverEnterEvent(QGraphicsSceneHoverEvent* event) {
    hoverMoveEvent(event);
}

void StopBackgroundItem::hoverMoveEvent(QGraphicsSceneHoverEvent* event) {
    // Asks for the topmost item, because a stop or marker lying over the background must win: no
    // hand cursor is shown there and no stop is added.
    QGraphicsItem* top = scene() ? scene()->itemAt(event->scenePos(), QTransform()) : nullptr;
    const bool over = top == this;
    if (over != m_hovering) {
        m_hovering = over;
        setCursor(over ? Qt::PointingHandCursor : Qt::ArrowCursor);
    }
}

void StopBackgroundItem::hoverLeaveEvent(QGraphicsSceneHoverEvent*) {
    m_hovering = false;
    setCursor(Qt::ArrowCursor);
}

void StopBackgroundItem::mousePressEvent(QGraphicsSceneMouseEvent* event) {
    if (!m_hovering || event->button() != Qt::LeftButton) {
        // Ignoring the press lets Qt offer it to whatever lies below.
        event->ignore();
        return;
    }
    // Needs a fresh hover before another stop can be requested, so a second press without moving
    // does not ask twice for the same spot.
    m_hovering = false;
    setCursor(Qt::ArrowCursor);
    emit NewStopRequest(event->scenePos());
}

QVariant ColorGradientItem::itemChange(GraphicsItemChange change, const QVariant& value) {
    if (change == ItemEnabledHasChanged)
        m_stale = true;
    return QGraphicsItem::itemChange(change, value);
}

const QImage& ColorGradientItem::picture() {
    // The cached image is reused until it is marked stale or the enabled state differs. Edits of
    // the model are not noticed here, so m_stale must be set for them to show.
    if (!m_stale && m_builtEnabled == isEnabled())
        return m_picture;
    ++m_rebuilds;
    m_stale = false;
    m_builtEnabled = isEnabled();
    const int w = 250;
    const int h = 20;
    m_picture = QImage(w, h, QImage::Format_ARGB32_Premultiplied);
    const PixelFormat layout = PixelFormat::rgb(true);
    ColorGradientEvaluator evaluator(layout);
    evaluator.assign(ColorGradient(*m_model));
    Pixel<uchar> pixel(layout);
    // Integer division gives 262, so the last column samples 249 * 262 = 65238, just short of the
    // end.
    const int step = 65536 / w;
    for (int x = 0; x < w; ++x) {
        evaluator.pixel8(std::min(std::max(x * step, 0), 65536), pixel);
        const uchar* c = pixel.colorSamples();
        // A disabled item uses alpha 0, which leaves the bare checkerboard.
        const int alpha = m_builtEnabled ? *pixel.alphaSample() : 0;
        for (int y = 0; y < h; ++y) {
            // Bit 2 of x ^ y flips every 4 pixels in both directions, giving 4 pixel squares of
            // white and light grey.
            const int checker = ((x ^ y) & 4) ? 255 : 204;
            auto mix = [&](int g) {
                // Blends the sample over the checkerboard: black at alpha 128 over 255 gives 127 *
                // 255 / 255 = 127. The result is opaque, so it suits the premultiplied format
                // unchanged.
                return alpha == 255 ? g : alpha == 0 ? checker : ((255 - alpha) * checker + alpha * g) / 255;
            };
            m_picture.setPixel(x, y, qRgb(mix(c[0]), mix(c[1]), mix(c[2])));
        }
    }
    return m_picture;
}

void ColorGradientItem::paint(QPainter* painter, const QStyleOptionGraphicsItem*, QWidget*) {
    // The image is built here at the first paint after a change, so several changes in a row cost
    // one rebuild.
    painter->drawImage(boundingRect().topLeft(), picture());
}

} // namespace lustrane
