/*
 * Edits a curved trail through two preview handles, a direction dial and a length slider, which
 * are all views of one value, m_value. A handle drag rounds the point, converts it to direction
 * and length or to bend fractions, clamps the value and then refreshes the views from it. Changes
 * from the dial or slider refresh the handles, and a pushed value refreshes all of the views.
 * Adaptive lengths are measured against the whole image, while the trail begins at the centre of
 * the selection or, without one, of the image.
 */
#include "ui/inpreview/MotionTrailInPreviewControl.h"

#include "effects/frame/CompoundValueText.h"
#include "effects/motiontrail/MotionTrailFilter.h"
#include "filter/ParameterRegistry.h"
#include "render/IHostAdapter.h"
#include "ui/controls/MultiModeSliderControl.h"
#include "ui/controls/RotationControl.h"
#include "ui/controls/widgets/SliderScaler.h"
#include "ui/inpreview/InPreviewGrabPoint.h"

#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

namespace lustrane {

namespace {

// The dial's and the slider's own keys: the older settings' direction and length.
const int kDirectionKey = MotionTrailFilter::kLegacyDirection;
const int kLengthKey = MotionTrailFilter::kLegacyLength;

QPointF beginOf(const Rect& R) {
    // The middle between the first and last pixel: edges 0 and 100 give 49.5, not 50.
    return QPointF(R.left + (R.right - R.left - 1) * 0.5, R.top + (R.bottom - R.top - 1) * 0.5);
}

double lengthInPixels(const MotionTrailValue& value, const Rect& W) {
    if (value.distance.mode == ScaledValue::kAdaptive)
        return double(percentToPixels(W, 1.0f, 1.0f, value.distance.value));
    return value.distance.value;
}

} // namespace

TrailPoints motionTrailPoints(const MotionTrailValue& value, const Rect& W, const Rect& R) {
    // The render's own points, so the curve drawn is the one rendered.
    const MotionTrailPoints p = lustrane::motionTrailPoints(value, W, R, 1.0);
    return {QPointF(p.start.x, p.start.y), QPointF(p.bend.x, p.bend.y), QPointF(p.end.x, p.end.y)};
}

void clampMotionTrailValue(MotionTrailValue& value) {
    value.direction = clampedTo(value.direction, 0.0, 360.0);
    ScaledValue& d = value.distance;
    if (d.mode == ScaledValue::kAdaptive)
        d.value = clampedTo(d.value, 0.0, 100.0);
    else if (d.mode == ScaledValue::kFixed)
        d.value = clampedTo(d.value, 0.0, 5000.0);
    else
        d = ScaledValue(ScaledValue::kAdaptive, 0.0);
    value.third = clampedTo(value.third, -0.2, 1.2);
    value.fourth = clampedTo(value.fourth, -0.6, 0.6);
}

// Splits the vector from the start to P into a part along the trail and a part at right angles to
// it, both divided by the trail's length, so the bend scales and turns with the trail. With start
// (100, 100), direction 0, length 200 and P at (150, 80), third is 50 / 200 = 0.25 and fourth is
// -20 / 200 = -0.1.
void setTrailMiddle(MotionTrailValue& value, const Rect& W, const Rect& R, QPointF P) {
    const QPointF B = beginOf(R);
    const double L = lengthInPixels(value, W);
    const double theta = value.direction * 0.017453292;
    // Scene y grows downward, so the sine is negated: 90 degrees points up, at (0, -L).
    const QPointF D(L * std::cos(theta), -L * std::sin(theta));
    const double K = std::hypot(D.x(), D.y());
    // A trail of no length has no fractions to give: the bend stays where it was.
    if (!(K >= 1e-10)) {
        clampMotionTrailValue(value);
        return;
    }
    const QPointF u = D / K;
    const QPointF d = P - B;
    value.third = (d.x() * u.x() + d.y() * u.y()) / K;
    value.fourth = (d.x() * -u.y() + d.y() * u.x()) / K;
    clampMotionTrailValue(value);
}

// Keeps the distance's mode and computes only its number anew. The bend fractions are not
// recomputed, so the bend follows the end in proportion. In pixel mode an offset of (30, -40)
// gives a length of 50.
void setTrailEnd(MotionTrailValue& value, const Rect& W, const Rect& R, QPointF P) {
    const QPointF d = P - beginOf(R);
    const double K = std::hypot(d.x(), d.y());
    value.direction = screenAngleDegrees(d.x(), d.y());
    value.distance.value =
        value.distance.mode == ScaledValue::kAdaptive ? double(pixelsToPercent(W, 1.0f, 1.0f, K)) : K;
    clampMotionTrailValue(value);
}

MotionTrailInPreviewControl::MotionTrailInPreviewControl(QObject* window, int key)
    : InPreviewParameterControl(window), m_activateHelper(window, MotionTrailFilter::kCode, this) {
    keys.append(key);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    m_rotationControl = new RotationControl(kDirectionKey, tr("Direction"),
                                            tr("Direction from the center of the selection toward the end of "
                                               "the trail"),
                                            false);
    layout->addWidget(m_rotationControl);
    // These ranges match clampMotionTrailValue: 0 to 5000 in pixels, 0 to 100 in percent. Change
    // both together.
    std::map<int, SliderSettings> settings = {
        {ScaledValue::kFixed,
         SliderSettings(tr("Length (pixels)"),
                        tr("Distance in pixels from the center of the selection to the end of the trail"), 0,
                        5000, 0.8, 800, 1.0, false, 0)},
        {ScaledValue::kAdaptive,
         SliderSettings(
             tr("Length (%)"),
             tr("Distance from the center of the selection to the end of the trail as a percentage "
                "of image size"),
             0, 100, 0, 0, 1.0, false, 0)},
    };
    m_lengthSlider =
        new MultiModeSliderControl(kLengthKey, settings, std::make_shared<ModeBasedSliderScaler>(kLengthKey));
    layout->addWidget(m_lengthSlider);
    // The mode change goes to the slider, not to this control; m_value takes over a new mode when
    // the slider reports its text to OnDistanceChanged.
    if (window)
        connect(window, SIGNAL(ScalingModeChanged(int)), m_lengthSlider, SLOT(OnScalingChanged(int)));
    connect(m_lengthSlider, &SliderControl::AddUndoStep, this, &MotionTrailInPreviewControl::OnUndoStep);
    connect(m_lengthSlider, &ParameterControl::ValueChanged, this,
            &MotionTrailInPreviewControl::OnDistanceChanged);
    connect(m_rotationControl, &ParameterControl::ValueChanged, this,
            &MotionTrailInPreviewControl::OnRotationChanged);
    setAcceptHoverEvents(true);
    m_lengthSlider->setDefaultScaledValue(motionTrailFromString(parameterDefault(key).toString()).distance);

    auto* middle = new InPreviewGrabPoint(MiddleHandle, window, MotionTrailFilter::kCode, this);
    middle->setToolTip(tr("Drag this point to change the curvature of the trail"));
    auto* end = new InPreviewGrabPoint(EndHandle, window, MotionTrailFilter::kCode, this);
    end->setToolTip(tr("Drag this point to change the direction or length of the trail"));
    for (InPreviewGrabPoint* p : {middle, end}) {
        adoptGrabPoint(p);
        m_grabPoints.add(p);
    }
}

TrailPoints MotionTrailInPreviewControl::points() const {
    return motionTrailPoints(m_value, wholeImageBounds(window), selectionOrImageBounds(window));
}

void MotionTrailInPreviewControl::updateGrabPoints() {
    prepareGeometryChange();
    // The slots are connected before the constructor fills the set, so a signal in between has to
    // find this early exit.
    if (m_grabPoints.isEmpty())
        return;
    const TrailPoints p = points();
    m_grabPoints.at(MiddleHandle)->setPoint(p.middle);
    m_grabPoints.at(EndHandle)->setPoint(p.end);
}

void MotionTrailInPreviewControl::updateControls() {
    updateGrabPoints();
    m_rotationControl->SetValueWithKey(kDirectionKey, QVariant(m_value.direction));
    m_lengthSlider->SetValueWithKey(
        kLengthKey, QVariant(QStringLiteral("%1 %2").arg(m_value.distance.value).arg(m_value.distance.mode)));
}

void MotionTrailInPreviewControl::emitValue() {
    emit ValueChanged(keys.first(), QVariant(motionTrailToString(m_value)));
}

void MotionTrailInPreviewControl::SetValueWithKey(int in_key, QVariant val) {
    if (keys.isEmpty() || in_key != keys.first())
        return;
    // The window may show the item before it pushes values; the handles join it then.
    addGrabPointsToScene();
    const QString text = val.toString();
    const QStringList parts = text.split(QLatin1Char('|'));
    // Starting from a fresh value means that unreadable text shows the defaults, not the previous
    // trail.
    m_value = MotionTrailValue();
    if (parts.size() >= 4) {
        m_value.direction = parts[0].toDouble();
        m_value.distance = parseScaledValue(parts[1]);
        m_value.third = parts[2].toDouble();
        m_value.fourth = parts[3].toDouble();
    } else {
        reportUnreadable(in_key, val);
    }
    // Out-of-range numbers are drawn as they stand; a non-finite one is not a place.
    for (double* f : {&m_value.direction, &m_value.distance.value, &m_value.third, &m_value.fourth})
        if (!std::isfinite(*f))
            *f = 0.0;
    updateControls();
}

void MotionTrailInPreviewControl::GrabPointPressed(int) {}

void MotionTrailInPreviewControl::GrabPointMoved(int id, QPointF point) {
    if (id == MiddleHandle || id == EndHandle) {
        const Rect R = selectionOrImageBounds(window);
        if (!R.isEmpty()) {
            // Rounds to the nearest whole pixel, halves upward: 10.5 gives 11 and -2.5 gives -2.
            const QPointF P(std::floor(point.x() + 0.5), std::floor(point.y() + 0.5));
            if (id == MiddleHandle)
                setTrailMiddle(m_value, wholeImageBounds(window), R, P);
            else
                setTrailEnd(m_value, wholeImageBounds(window), R, P);
        }
    }
    // Puts the dragged handle where the clamped value says, which may differ from the mouse
    // position; with empty bounds the value is unchanged and the handle goes back.
    updateControls();
    emitValue();
}

void MotionTrailInPreviewControl::GrabPointReleased(int id, QPointF point) {
    // Applies the final point and sends its value before the undo step is announced.
    GrabPointMoved(id, point);
    emit AddUndoStep();
}

void MotionTrailInPreviewControl::OnRotationChanged(int, QVariant variant_val) {
    prepareGeometryChange();
    m_value.direction = clampedTo(variant_val.toDouble(), 0.0, 360.0);
    // Only the handles are refreshed, as the change came from the dial itself.
    updateGrabPoints();
    emitValue();
}

void MotionTrailInPreviewControl::OnDistanceChanged(int, QVariant variant_val) {
    prepareGeometryChange();
    m_value.distance = parseScaledValue(variant_val.toString());
    // Slider text is held to the same limits as a handle drag, including the fallback for an
    // unknown mode.
    clampMotionTrailValue(m_value);
    updateGrabPoints();
    emitValue();
}

void MotionTrailInPreviewControl::OnUndoStep() {
    emit AddUndoStep();
}

QRectF MotionTrailInPreviewControl::boundingRect() const {
    const TrailPoints p = points();
    const double left = std::min({p.begin.x(), p.middle.x(), p.end.x()});
    const double right = std::max({p.begin.x(), p.middle.x(), p.end.x()});
    const double top = std::min({p.begin.y(), p.middle.y(), p.end.y()});
    const double bottom = std::max({p.begin.y(), p.middle.y(), p.end.y()});
    return QRectF(left, top, right - left, bottom - top);
}

void MotionTrailInPreviewControl::paint(QPainter* painter, const QStyleOptionGraphicsItem*, QWidget*) {
    if (!m_activateHelper.isActive() || !previewHasImage(window))
        return;
    painter->setRenderHint(QPainter::Antialiasing);
    const double z = previewZoom(window);
    QPen dark = m_style.pen(InPreviewStyle::GuideDarkPen, z);
    QPen light = m_style.pen(InPreviewStyle::GuideLightPen, z);
    dark.setDashOffset(0);
    // The light pen starts one dark dash further into its pattern, so two passes over the same
    // path alternate where dashes and gaps are equal.
    light.setDashOffset(dark.dashPattern().value(0));
    const TrailPoints p = points();
    // Coefficients of the quadratic a0 + a1 * t + a2 * t * t that meets begin at t = 0, middle at
    // 0.5 and end at 1. For x values 0, 60 and 100, a1 is 140 and a2 is -40, so t = 0.5 gives 70 -
    // 10 = 60.
    const QPointF a0 = p.begin, a1 = p.middle * 4 - p.begin * 3 - p.end,
                  a2 = p.begin * 2 - p.middle * 4 + p.end * 2;
    QPainterPath path;
    // The tiny offset gives the first segment, which runs to begin itself at t = 0, a length.
    path.moveTo(p.begin - QPointF(0.01, 0.01));
    // About one vertex per 5 image pixels of curve; a curve of no length ends at once. A
    // pushed length far beyond the limits would otherwise ask for unbounded vertices.
    for (double t = 0; t < 1;) {
        path.lineTo(a0 + a1 * t + a2 * (t * t));
        const QPointF d = a1 + a2 * (2 * t);
        const double speed = std::hypot(d.x(), d.y());
        if (!(speed > 0) || !std::isfinite(speed))
            break;
        // speed is in pixels per unit of t: at a steady 200 the step is 0.025, about 40 vertices.
        // The floor of 1 / 8192 caps the count at 8192.
        t += std::max(5.0 / speed, 1.0 / 8192);
    }
    painter->setPen(dark);
    painter->drawPath(path);
    painter->setPen(light);
    painter->drawPath(path);
}

QVariant MotionTrailInPreviewControl::itemChange(GraphicsItemChange change, const QVariant& value) {
    if (change == ItemVisibleHasChanged) {
        const bool on = value.toBool() && m_activateHelper.isActive();
        setAcceptHoverEvents(on);
        // Named with its base because this class is also a widget; the dial and slider on the page
        // are not switched by it.
        QGraphicsItem::setEnabled(on);
        if (on) {
            // The item can become visible before a value is pushed, so the handles have to join
            // the scene here as well.
            addGrabPointsToScene();
            m_grabPoints.showAll();
        } else {
            m_grabPoints.hideAll();
        }
    }
    return InPreviewParameterControl::itemChange(change, value);
}

} // namespace lustrane
