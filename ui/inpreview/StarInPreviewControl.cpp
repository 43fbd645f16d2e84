/*
 * Places a star in the preview through two draggable points, its centre and a point at its radius
 * and orientation, and through a dial and a slider on the page. Everything is stored in polar
 * form: the centre relative to the middle of the selection or image, the second point relative to
 * the centre. An edit changes m_value, the points are recomputed from it, and the whole value is
 * emitted as text under one key. Dragging the line between the points is treated as a drag of the
 * centre.
 */
#include "ui/inpreview/StarInPreviewControl.h"

#include "effects/star/StarFilter.h"
#include "filter/ParameterRegistry.h"
#include "render/IHostAdapter.h"
#include "ui/controls/MultiModeSliderControl.h"
#include "ui/controls/RotationControl.h"
#include "ui/controls/widgets/SliderScaler.h"
#include "ui/inpreview/ExtrudeInPreviewControl.h"
#include "ui/inpreview/InPreviewGrabPoint.h"

#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

namespace lustrane {

namespace {

const int kDirectionKey = StarFilter::kLegacyDirection;
const int kRadiusKey = StarFilter::kLegacyDistance;

// The direction of an offset, counter-clockwise on the screen, in [0, 360].
double toField(const ScaledValue& field, const Rect& image, double pixels) {
    // Converts a measured pixel length to the unit the field is stored in. The field's mode is
    // read but not changed, so a drag keeps the user's choice of unit.
    return field.mode == ScaledValue::kAdaptive ? double(pixelsToPercent(image, 1.0f, 1.0f, pixels)) : pixels;
}

} // namespace

StarInPreviewControl::StarInPreviewControl(QObject* window, int key)
    : HandlesControl(window, StarFilter::kCode) {
    m_value.fromString(QString());
    // The orientation point goes in first, so the centre is drawn above it.
    m_orientationGrabPoint = addHandle(1);
    // GrabPointMoved tells the two points apart by these ids, 0 for the centre and 1 for the
    // orientation.
    m_centerGrabPoint = addHandle(0);
    keys.append(key);
    QGraphicsItem::setToolTip(tr("Drag to move the center of the star"));
    m_centerGrabPoint->setToolTip(tr("Drag to move the center of the star"));
    m_orientationGrabPoint->setToolTip(tr("Re-orient and Re-size the star by moving this point"));

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    m_rotationControl = new RotationControl(kDirectionKey, tr("Orientation"),
                                            tr("Rotation around the center of the star. This can also be "
                                               "controlled directly in the preview area."),
                                            false);
    layout->addWidget(m_rotationControl);
    std::map<int, SliderSettings> settings = {
        {ScaledValue::kFixed,
         SliderSettings(
             tr("Radius (pixels)"),
             tr("Size of the star in pixels. This can also be controlled directly in the preview area."), 0,
             5000, 0.8, 800, 1.0, false, 0)},
        {ScaledValue::kAdaptive,
         SliderSettings(tr("Radius (%)"),
                        tr("Size of the star as a percentage of image size. This can also be controlled "
                           "directly in the preview area."),
                        0, 100, 0, 0, 1.0, false, 0)},
    };
    m_radiusSlider =
        new MultiModeSliderControl(kRadiusKey, settings, std::make_shared<ModeBasedSliderScaler>(kRadiusKey));
    layout->addWidget(m_radiusSlider);
    if (window)
        connect(window, SIGNAL(ScalingModeChanged(int)), m_radiusSlider, SLOT(OnScalingChanged(int)));
    connect(m_radiusSlider, &ParameterControl::ValueChanged, this, &StarInPreviewControl::OnDistanceChanged);
    connect(m_rotationControl, &ParameterControl::ValueChanged, this,
            &StarInPreviewControl::OnRotationChanged);
    setAcceptHoverEvents(true);
    m_radiusSlider->setDefaultScaledValue(StarValue(parameterDefault(key).toString()).radius);
}

QPointF StarInPreviewControl::referenceCentre() const {
    // The render centres the star on the selection, or on the image without one.
    return ExtrudeInPreviewControl::centreOf(selectionOrImageBounds(window));
}

QPointF StarInPreviewControl::starCentre() const {
    const QPointF o = referenceCentre();
    // The distance is resolved against the whole image even when the star is centred on a
    // selection. The sine is subtracted because screen y points down: 100 pixels at 90 degrees
    // ends at (o.x, o.y - 100).
    const double d = m_value.distanceInPixels(wholeImageBounds(window), 1.0);
    const double a = m_value.centerDirection * 0.017453292;
    return QPointF(o.x() + d * std::cos(a), o.y() - d * std::sin(a));
}

QPointF StarInPreviewControl::orientationPoint() const {
    // Built on starCentre, so moving the centre carries this point along with radius and
    // orientation unchanged.
    const QPointF b = starCentre();
    const double r = m_value.radiusInPixels(wholeImageBounds(window), 1.0);
    const double a = m_value.orientation * 0.017453292;
    return QPointF(b.x() + r * std::cos(a), b.y() - r * std::sin(a));
}

void StarInPreviewControl::updateGrabPoints() {
    // boundingRect and shape are built from the two handle positions, so the scene is told before
    // they move.
    prepareGeometryChange();
    m_orientationGrabPoint->setPoint(orientationPoint());
    m_centerGrabPoint->setPoint(starCentre());
}

void StarInPreviewControl::updateControls() {
    updateGrabPoints();
    m_rotationControl->SetValueWithKey(kDirectionKey, QVariant(m_value.orientation));
    m_radiusSlider->SetValueWithKey(
        kRadiusKey, QVariant(QStringLiteral("%1 %2").arg(m_value.radius.value).arg(m_value.radius.mode)));
}

void StarInPreviewControl::emitValue() {
    emit ValueChanged(keys.first(), QVariant(m_value.toString()));
}

void StarInPreviewControl::SetValueWithKey(int in_key, QVariant val) {
    if (keys.isEmpty() || in_key != keys.first())
        return;
    addGrabPointsToScene();
    // A text with fewer than 4 fields is reported but still parsed, and the controls show the
    // result.
    const QString text = val.toString();
    if (text.split(QLatin1Char('|')).size() < 4)
        reportUnreadable(in_key, val);
    m_value.fromString(text);
    updateControls();
}

// Nothing is saved at press, because each move is worked out from the point's absolute position.
void StarInPreviewControl::GrabPointPressed(int) {}

void StarInPreviewControl::GrabPointMoved(int id, QPointF point) {
    if (id == 0) {
        const QPointF o = referenceCentre();
        const double dx = point.x() - o.x(), dy = point.y() - o.y();
        // A point 30 right of and 40 below the reference gives a length of 50 pixels. The handle
        // is later placed from the clamped value, so it need not end up under the mouse.
        m_value.centerDistance.value =
            toField(m_value.centerDistance, wholeImageBounds(window), std::sqrt(dx * dx + dy * dy));
        m_value.clamp();
        m_value.centerDirection = screenAngleDegrees(dx, dy);
    } else if (id == 1) {
        const QPointF c = starCentre();
        // The drag is measured from the centre rounded to whole pixels. A centre of (10.6, 20.2)
        // becomes (11, 20), and a point at (14, 16) then gives dx = 3, dy = -4 and a length of 5
        // pixels.
        const QPointF b(std::floor(c.x() + 0.5), std::floor(c.y() + 0.5));
        const double dx = point.x() - b.x(), dy = point.y() - b.y();
        m_value.radius.value =
            toField(m_value.radius, wholeImageBounds(window), std::sqrt(dx * dx + dy * dy));
        m_value.clamp();
        m_value.orientation = screenAngleDegrees(dx, dy);
    }
    updateControls();
    emitValue();
}

void StarInPreviewControl::GrabPointReleased(int id, QPointF point) {
    GrabPointMoved(id, point);
    emit AddUndoStep();
}

void StarInPreviewControl::StartDrag(QPointF mouse) {
    m_lastDragPos = mouse;
}

void StarInPreviewControl::DragTo(QPointF mouse) {
    prepareGeometryChange();
    // The movement is added to the centre handle's present place, so each event must contribute
    // just its own delta. GrabPointMoved stores, refreshes and emits.
    const QPointF p = m_centerGrabPoint->point() + (mouse - m_lastDragPos);
    m_lastDragPos = mouse;
    GrabPointMoved(0, p);
}

void StarInPreviewControl::EndDrag(QPointF) {
    emitValue();
    emit AddUndoStep();
}

void StarInPreviewControl::OnRotationChanged(int, QVariant variant_val) {
    // updateGrabPoints is called here instead of updateControls, so the dial is not written to
    // while it is being turned.
    m_value.orientation = clampedTo(variant_val.toDouble(), 0.0, 360.0);
    updateGrabPoints();
    emitValue();
}

void StarInPreviewControl::OnDistanceChanged(int, QVariant variant_val) {
    // Despite the method's name this sets the radius. The slider's text carries number and mode,
    // so a change of unit is taken over too.
    m_value.radius = parseScaledValue(variant_val.toString());
    m_value.clamp();
    updateGrabPoints();
    emitValue();
}

QPolygonF StarInPreviewControl::bandPolygon() const {
    if (!previewHasImage(window))
        return QPolygonF();
    // The half width is in screen pixels and becomes image pixels through the zoom: at zoom 2, 7
    // turns into 3.5, which keeps the band equally wide on screen.
    const double h = m_bandHalfWidth / previewZoom(window);
    // Written as a negation so that NaN is rejected too.
    if (!(h > 1e-7))
        return QPolygonF();
    const auto ends = trimSegment(m_centerGrabPoint->point(), m_orientationGrabPoint->point(),
                                  m_centerGrabPoint->outerRadius());
    return lineBandPolygon(ends[0], ends[1], h);
}

QRectF StarInPreviewControl::boundingRect() const {
    return bandPolygon().boundingRect();
}

QPainterPath StarInPreviewControl::shape() const {
    // Limits mouse hits to the band. Qt's default shape is the whole bounding rectangle, which for
    // a slanted line would catch clicks far away from it.
    QPainterPath path;
    const QPolygonF band = bandPolygon();
    if (!band.isEmpty()) {
        path.addPolygon(band);
        path.closeSubpath();
    }
    return path;
}

void StarInPreviewControl::paint(QPainter* painter, const QStyleOptionGraphicsItem*, QWidget*) {
    if (!m_activateHelper.isActive() || !previewHasImage(window))
        return;
    painter->setRenderHint(QPainter::Antialiasing);
    const double z = previewZoom(window);
    QPen dark = m_style.pen(InPreviewStyle::GuideDarkPen, z);
    QPen light = m_style.pen(InPreviewStyle::GuideLightPen, z);
    dark.setDashOffset(0);
    // The light pen is shifted by one dash so that it fills the dark pen's gaps. For a pattern of
    // 4 on and 4 off, dark covers 0 to 4 and light 4 to 8.
    light.setDashOffset(dark.dashPattern().value(0));
    const QPointF a = m_centerGrabPoint->point(), b = m_orientationGrabPoint->point();
    painter->setPen(dark);
    painter->drawLine(a, b);
    painter->setPen(light);
    painter->drawLine(a, b);
}

} // namespace lustrane
