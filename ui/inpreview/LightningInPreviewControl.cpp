/*
 * Lets the user drag the two ends of a lightning bolt, or the line between them, and reports the
 * result as text under the control's first key. m_points holds the ends relative to the selection
 * or image bounds, in pixels or percentages, while the handles hold scene positions. A pushed
 * value flows from m_points to the handles; a handle drag flows from the handle into m_points
 * through setEnd. Dragging the line shifts both ends and sends the value when the drag ends, not
 * on each move.
 */
#include "ui/inpreview/LightningInPreviewControl.h"

#include "effects/lightning/LightningFilter.h"
#include "filter/ParameterKeys.h"
#include "render/ParameterScaleFactor.h"
#include "ui/inpreview/InPreviewGrabPoint.h"

#include <QPainter>
#include <QPainterPath>

namespace lustrane {

namespace {

// A number of pixels along a side of the bounds in a field's own mode. The percentages
// are of the bounds' width or height, the same bounds the render measures in, so a drag
// without a selection stays where it was dropped.
double pixelsToField(double pixels, int mode, int length) {
    if (mode != ScaledValue::kAdaptive)
        return pixels;
    // With a scale factor of 1 and a side of 800 the divisor is 8, so 200 pixels become 25
    // percent.
    const float divisor = parameterScaleFactor(LightningFilter::kPoints) * float(length) * 0.01f;
    // Written as a negation so that NaN is caught along with zero and negative divisors, such as
    // the zero of empty bounds.
    if (!(divisor > 0.0f))
        return 0.0;
    return double(float(pixels / double(divisor)));
}

double fieldToPixels(const ScaledValue& v, int length) {
    if (v.mode != ScaledValue::kAdaptive)
        return v.value;
    return double(percentOfLengthToPixels(float(length), 1.0f, parameterScaleFactor(LightningFilter::kPoints),
                                          v.value));
}

QPointF toQPointF(DoublePoint p) {
    return QPointF(p.x, p.y);
}

} // namespace

LightningInPreviewControl::LightningInPreviewControl(QObject* window, int key)
    : HandlesControl(window, LightningFilter::kCode) {
    m_points.fromString(QString());
    // GrabPointMoved tells the ends apart by these ids: 0 is the origin, 1 the destination.
    m_originHandle = addHandle(0);
    m_destinationHandle = addHandle(1);
    keys.append(key);
    m_originHandle->setToolTip(tr("Drag to move the lightning origin"));
    m_destinationHandle->setToolTip(tr("Drag to move the lightning destination"));
    QGraphicsItem::setToolTip(tr("Drag to move the lighting bolt"));
    setAcceptHoverEvents(true);
    // The window is known only as a QObject, so the signal is matched by its text at run time; a
    // changed signature would still compile.
    if (window)
        connect(window, SIGNAL(ScalingModeChanged(int)), this, SLOT(OnScalingChanged(int)));
}

QPointF LightningInPreviewControl::originPoint() const {
    return toQPointF(m_points.startPixels(selectionOrImageBounds(window)));
}

QPointF LightningInPreviewControl::destinationPoint() const {
    return toQPointF(m_points.endPixels(selectionOrImageBounds(window)));
}

void LightningInPreviewControl::placeHandles() {
    m_originHandle->setPoint(originPoint());
    m_destinationHandle->setPoint(destinationPoint());
}

void LightningInPreviewControl::emitValue() {
    emit ValueChanged(keys.first(), QVariant(m_points.toString()));
}

void LightningInPreviewControl::setEnd(bool origin, QPointF scenePoint) {
    const Rect b = selectionOrImageBounds(window);
    ScaledValue& x = origin ? m_points.startX : m_points.endX;
    ScaledValue& y = origin ? m_points.startY : m_points.endY;
    // The render reads both coordinates of an end in its x field's mode.
    y.mode = x.mode;
    // Fields count from the top left corner of the bounds: with left at 100, a scene x of 250 is
    // stored as 150 in pixel mode.
    x.value = pixelsToField(scenePoint.x() - b.left, x.mode, b.width());
    y.value = pixelsToField(scenePoint.y() - b.top, y.mode, b.height());
}

void LightningInPreviewControl::convertTo(int mode) {
    if (mode != ScaledValue::kAdaptive && mode != ScaledValue::kFixed)
        return;
    const Rect b = selectionOrImageBounds(window);
    // A field already in the mode keeps its number: no drift from a round trip.
    for (ScaledValue* v : {&m_points.startX, &m_points.endX}) {
        if (v->mode == mode)
            continue;
        // The old mode is still needed to read the number, so the mode changes afterwards. At
        // width 800 and scale factor 1, a fixed 200 becomes an adaptive 25.
        v->value = pixelsToField(fieldToPixels(*v, b.width()), mode, b.width());
        v->mode = mode;
    }
    for (ScaledValue* v : {&m_points.startY, &m_points.endY}) {
        if (v->mode == mode)
            continue;
        v->value = pixelsToField(fieldToPixels(*v, b.height()), mode, b.height());
        v->mode = mode;
    }
}

void LightningInPreviewControl::SetValueWithKey(int in_key, QVariant val) {
    if (!keys.isEmpty() && in_key == keys.first()) {
        addGrabPointsToScene();
        const QString text = val.toString();
        // Text with too few fields is reported but still handed to fromString, and the handles are
        // placed from the outcome.
        if (text.split(QLatin1Char('|')).size() < 4)
            reportUnreadable(in_key, val);
        m_points.fromString(text);
        prepareGeometryChange();
        placeHandles();
    } else if (in_key == lustrane::keys::ScalingMode) {
        prepareGeometryChange();
        // No value is sent from here; OnScalingChanged does the same conversion and emits.
        convertTo(val.toInt());
    }
}

void LightningInPreviewControl::OnScalingChanged(int new_mode) {
    prepareGeometryChange();
    convertTo(new_mode);
    emitValue();
}

void LightningInPreviewControl::GrabPointPressed(int) {}

void LightningInPreviewControl::GrabPointMoved(int id, QPointF point) {
    prepareGeometryChange();
    // The handle has already moved itself, so only the value has to follow.
    if (id == 0 || id == 1)
        setEnd(id == 0, point);
    emitValue();
}

void LightningInPreviewControl::GrabPointReleased(int id, QPointF point) {
    GrabPointMoved(id, point);
    emit AddUndoStep();
}

void LightningInPreviewControl::StartDrag(QPointF mouse) {
    m_lastDragPos = mouse;
}

void LightningInPreviewControl::DragTo(QPointF mouse) {
    prepareGeometryChange();
    const QPointF delta = mouse - m_lastDragPos;
    m_lastDragPos = mouse;
    // Both ends are read from the handles, which placeHandles moves only afterwards, so each end
    // gets the same delta once.
    setEnd(true, m_originHandle->point() + delta);
    setEnd(false, m_destinationHandle->point() + delta);
    prepareGeometryChange();
    placeHandles();
}

void LightningInPreviewControl::EndDrag(QPointF) {
    emitValue();
    emit AddUndoStep();
}

QPolygonF LightningInPreviewControl::bandPolygon() const {
    if (!previewHasImage(window))
        return QPolygonF();
    // The grip is as wide on the screen at any zoom: a half width of 7 is 3.5 image pixels at zoom
    // 2.
    const double w = m_bandHalfWidth / previewZoom(window);
    if (!(w > 1e-7))
        return QPolygonF();
    const auto ends = trimSegment(originPoint(), destinationPoint(), m_originHandle->outerRadius());
    return lineBandPolygon(ends[0], ends[1], w);
}

QRectF LightningInPreviewControl::boundingRect() const {
    return bandPolygon().boundingRect();
}

QPainterPath LightningInPreviewControl::shape() const {
    QPainterPath path;
    const QPolygonF band = bandPolygon();
    // Without a band the path stays empty, so the line can't be hit. addPolygon alone would leave
    // the outline open.
    if (!band.isEmpty()) {
        path.addPolygon(band);
        path.closeSubpath();
    }
    return path;
}

void LightningInPreviewControl::paint(QPainter* painter, const QStyleOptionGraphicsItem*, QWidget*) {
    if (!m_activateHelper.isActive() || !previewHasImage(window))
        return;
    painter->setRenderHint(QPainter::Antialiasing);
    const double z = previewZoom(window);
    QPen dark = m_style.pen(
        hovered() ? InPreviewStyle::GuideHoverDarkPen : InPreviewStyle::GuideDarkPen, z);
    QPen light = m_style.pen(InPreviewStyle::GuideLightPen, z);
    const auto line = trimSegment(m_originHandle->point(), m_destinationHandle->point(),
                                  m_destinationHandle->outerRadius());
    light.setDashOffset(0);
    // Shifting one pen by the other's first dash lets the two colours alternate: with 4 on and 4
    // off, light covers 0 to 4 and dark 4 to 8.
    dark.setDashOffset(light.dashPattern().value(0));
    painter->setPen(light);
    painter->drawLine(line[0], line[1]);
    painter->setPen(dark);
    painter->drawLine(line[0], line[1]);
}

} // namespace lustrane
