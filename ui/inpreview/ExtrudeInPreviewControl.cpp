/*
 * Keeps one direction-and-distance value in step between three editors: a handle in the preview, a
 * dial and a distance slider. m_value is the shared state; the handle's place and the guide line
 * are derived from it by handlePoint. An edit in a widget changes m_value, moves the handle and
 * emits the value; a handle drag also writes the result back into both widgets. A value set from
 * outside takes the same path without emitValue. Angles are degrees counter-clockwise from east,
 * while y grows downwards, so the sine is subtracted.
 */
#include "ui/inpreview/ExtrudeInPreviewControl.h"

#include "effects/backlight/BacklightFilter.h"
#include "effects/extrude/ExtrudeFilter.h"
#include "effects/frame/CompoundValueText.h"
#include "filter/ParameterRegistry.h"
#include "render/IHostAdapter.h"
#include "render/ParameterScaleFactor.h"
#include "ui/controls/MultiModeSliderControl.h"
#include "ui/controls/RotationControl.h"
#include "ui/controls/widgets/SliderScaler.h"
#include "ui/inpreview/InPreviewGrabPoint.h"

#include <QCoreApplication>
#include <QPainter>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

namespace lustrane {

namespace {
// The widgets' own keys: the older settings' direction and distance of Extrude.
const int kDirectionKey = ExtrudeFilter::kLegacyExtrudeDirection;
// handlePoint and GrabPointMoved also pass this key to parameterScaleFactor, so percent to pixels
// and back use the same factor.
const int kDistanceKey = ExtrudeFilter::kLegacyExtrudeDistance;
} // namespace

QPointF ExtrudeInPreviewControl::centreOf(const Rect& r) {
    // Right and bottom are exclusive, so the middle lies between the first and last pixel: 0 to
    // 101 gives 50, 0 to 100 gives 49.5.
    return QPointF(r.left + (r.right - r.left - 1) * 0.5, r.top + (r.bottom - r.top - 1) * 0.5);
}

ExtrudeInPreviewControl::ExtrudeInPreviewControl(QObject* window, int key, int filterMode)
    : InPreviewParameterControl(window), m_activateHelper(window, filterMode, this) {
    // Id 0 is the one GrabPointMoved tests for.
    m_grabPoint = new InPreviewGrabPoint(0, window, filterMode, this);
    // Adopting makes the base class delete the handle; m_grabPoint is only a way to reach it.
    adoptGrabPoint(m_grabPoint);
    // The only key this control answers to and emits under; the keys of the dial and the slider
    // stay internal.
    keys.append(key);
    // Must come before the widgets are built, because they take their texts from m_labels and a
    // missing entry would give an empty string.
    fillLabels(filterMode);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    m_rotationControl = new RotationControl(kDirectionKey, m_labels.value("Direction"),
                                            m_labels.value("Direction tooltip"), false);
    layout->addWidget(m_rotationControl);
    // One slider setup per distance mode. The ranges 0 to 5000 and 0 to 100 are repeated in
    // clampValue and have to change together with it.
    std::map<int, SliderSettings> settings = {
        {ScaledValue::kFixed,
         SliderSettings(m_labels.value("Distance fixed"), m_labels.value("Distance fixed tooltip"), 0, 5000,
                        0.8, 800, 1.0, false, 0)},
        {ScaledValue::kAdaptive,
         SliderSettings(m_labels.value("Distance adaptive"), m_labels.value("Distance adaptive tooltip"), 0,
                        100, 0, 0, 1.0, false, 0)},
    };
    m_distanceControl = new MultiModeSliderControl(kDistanceKey, settings,
                                                   std::make_shared<ModeBasedSliderScaler>(kDistanceKey));
    layout->addWidget(m_distanceControl);
    // The window is known only as a QObject, so the signal is looked up by name at run time.
    if (window)
        connect(window, SIGNAL(ScalingModeChanged(int)), m_distanceControl, SLOT(OnScalingChanged(int)));
    connect(m_distanceControl, &ParameterControl::ValueChanged, this,
            &ExtrudeInPreviewControl::OnDistanceChanged);
    connect(m_distanceControl, &SliderControl::AddUndoStep, this, &ExtrudeInPreviewControl::OnUndoStep);
    connect(m_rotationControl, &ParameterControl::ValueChanged, this,
            &ExtrudeInPreviewControl::OnRotationChanged);
    // A dial gesture ends in one undo step like every other edit.
    connect(m_rotationControl, &RotationControl::AddUndoStep, this, &ExtrudeInPreviewControl::OnUndoStep);
    setAcceptHoverEvents(true);
    m_grabPoint->setToolTip(m_labels.value("Endpoint tooltip"));
    // Only the slider's default is set here; m_value waits for SetValueWithKey or an edit.
    const DistanceDirectionValue defaults = distanceDirectionFromString(parameterDefault(key).toString());
    m_distanceControl->setDefaultScaledValue(defaults.distance);
}

void ExtrudeInPreviewControl::fillLabels(int filterMode) {
    // Label key, then the texts of Backlight, of Extrude and of any other effect.
    static const char* const table[][4] = {
        {"Distance fixed", QT_TR_NOOP("Backlight Distance (pixels)"), QT_TR_NOOP("Extrude Distance (pixels)"),
         QT_TR_NOOP("Distance (pixels)")},
        {"Distance fixed tooltip", QT_TR_NOOP("Distance in pixels the light rays travel"),
         QT_TR_NOOP("Distance in pixels the extrude travels"),
         QT_TR_NOOP("Distance in pixels the effect extends")},
        {"Distance adaptive", QT_TR_NOOP("Backlight Distance (%)"), QT_TR_NOOP("Extrude Distance (%)"),
         QT_TR_NOOP("Distance (%)")},
        {"Distance adaptive tooltip",
         QT_TR_NOOP("Distance the light rays travel as a percentage of image size"),
         QT_TR_NOOP("Distance in the extrude travels as a percentage of image size"),
         QT_TR_NOOP("Distance the effect extends as a percentage of image size")},
        {"Direction", QT_TR_NOOP("Backlight Direction"), QT_TR_NOOP("Extrude Direction"),
         QT_TR_NOOP("Direction")},
        {"Direction tooltip", QT_TR_NOOP("Direction in which the light rays travel"),
         QT_TR_NOOP("Direction in which the extrude travels"),
         QT_TR_NOOP("Direction in which the effect extends")},
        {"Endpoint tooltip",
         QT_TR_NOOP("Drag this point to change the direction and distance the light rays travel"),
         QT_TR_NOOP("Drag this point to change the direction and distance of the extrusion"),
         QT_TR_NOOP("Drag this point to change the direction and distance the effect extends")},
    };
    // Column 0 of the table holds the label key, so the texts start at 1.
    const int column = filterMode == BacklightFilter::kCode ? 1 : filterMode == ExtrudeFilter::kCode ? 2 : 3;
    for (const auto& row : table)
        m_labels[row[0]] = QCoreApplication::translate("ExtrudeInPreviewControl", row[column]);
}

QPointF ExtrudeInPreviewControl::handlePoint() const {
    // One origin for the handle and the guide line, also when the host reports no selection.
    const QPointF c = centreOf(selectionOrImageBounds(window));
    double d = m_value.distance.value;
    // A percentage is measured against the whole image even when the centre comes from a
    // selection. Other modes are taken as pixels.
    if (m_value.distance.mode == ScaledValue::kAdaptive)
        d = double(percentToPixels(wholeImageBounds(window), 1.0f, parameterScaleFactor(kDistanceKey),
                                   m_value.distance.value));
    const double t = m_value.direction * 0.017453292;
    // With the centre at (50, 50), direction 90 and 100 pixels, the handle lands at (50, -50),
    // straight above.
    return QPointF(c.x() + std::cos(t) * d, c.y() - std::sin(t) * d);
}

// Callers update m_value first, since the new place is computed from it.
void ExtrudeInPreviewControl::placeHandle() {
    prepareGeometryChange();
    m_grabPoint->setPoint(handlePoint());
}

// The slider takes its value as text, number then mode. The number is written with six significant
// digits, so 1234.567 arrives as 1234.57 while m_value keeps the full precision.
void ExtrudeInPreviewControl::pushIntoWidgets() {
    m_rotationControl->SetValueWithKey(kDirectionKey, QVariant(m_value.direction));
    m_distanceControl->SetValueWithKey(
        kDistanceKey,
        QVariant(QStringLiteral("%1 %2").arg(m_value.distance.value).arg(m_value.distance.mode)));
}

// Direction and distance travel together in one text, even when only one of them changed.
void ExtrudeInPreviewControl::emitValue() {
    emit ValueChanged(keys.first(), QVariant(distanceDirectionToString(m_value)));
}

// Direction may be exactly 360; it is not wrapped to 0. A distance with an unknown mode has no
// range to clamp to, so it is replaced by 0 percent.
void ExtrudeInPreviewControl::clampValue() {
    m_value.direction = std::min(std::max(m_value.direction, 0.0), 360.0);
    ScaledValue& d = m_value.distance;
    if (d.mode == ScaledValue::kAdaptive)
        d.value = std::min(std::max(d.value, 0.0), 100.0);
    else if (d.mode == ScaledValue::kFixed)
        d.value = std::min(std::max(d.value, 0.0), 5000.0);
    else
        d = ScaledValue(ScaledValue::kAdaptive, 0.0);
}

void ExtrudeInPreviewControl::SetValueWithKey(int in_key, QVariant val) {
    if (keys.isEmpty() || in_key != keys.first())
        return;
    // Does nothing until the control's item has an anchor in a scene, so it is repeated whenever a
    // value arrives.
    addGrabPointsToScene();
    const QString text = val.toString();
    // Text without the separator is reported but still parsed, so the value becomes whatever the
    // parser makes of it.
    if (!text.contains(QLatin1Char('|')))
        reportUnreadable(in_key, val);
    m_value = distanceDirectionFromString(text);
    placeHandle();
    pushIntoWidgets();
}

// The dial already shows the new angle, so only the handle is moved and nothing is pushed back
// into the widgets.
void ExtrudeInPreviewControl::OnRotationChanged(int, QVariant variant_val) {
    m_value.direction = std::min(std::max(variant_val.toDouble(), 0.0), 360.0);
    placeHandle();
    emitValue();
}

void ExtrudeInPreviewControl::OnDistanceChanged(int, QVariant variant_val) {
    // The text carries the mode too, so this can switch between pixels and percent; clampValue
    // then applies the range of the new mode.
    m_value.distance = parseScaledValue(variant_val.toString());
    clampValue();
    placeHandle();
    emitValue();
}

void ExtrudeInPreviewControl::OnUndoStep() {
    emit AddUndoStep();
}

// Nothing to remember at the press: a move computes the value from the absolute point, not from an
// offset.
void ExtrudeInPreviewControl::GrabPointPressed(int) {}

// The inverse of handlePoint. With the centre at (50, 50), a point at (50, 150) gives length 100
// and an angle of -90 degrees, which becomes 270. The distance mode is kept, and the length is
// converted to percent if needed.
void ExtrudeInPreviewControl::GrabPointMoved(int id, QPointF point) {
    if (id == 0) {
        const QPointF c = centreOf(selectionOrImageBounds(window));
        const double dx = point.x() - c.x();
        const double dy = point.y() - c.y();
        const double length = std::sqrt(dx * dx + dy * dy);
        double a = std::atan2(-dy, dx);
        if (m_value.distance.mode == ScaledValue::kAdaptive)
            m_value.distance.value = double(
                pixelsToPercent(wholeImageBounds(window), 1.0f, parameterScaleFactor(kDistanceKey), length));
        else
            m_value.distance.value = length;
        // Limits the distance; the new direction is assigned and clamped below.
        clampValue();
        if (a < 0)
            a += 6.283185307;
        m_value.direction = std::min(std::max(a * 57.29577951, 0.0), 360.0);
    }
    // The handle is placed from the clamped value, not at the mouse: dragged 6000 pixels out in
    // fixed mode, it stays at 5000 in the same direction.
    placeHandle();
    pushIntoWidgets();
    emitValue();
}

void ExtrudeInPreviewControl::GrabPointReleased(int id, QPointF point) {
    // The final position is applied and emitted before the undo step is announced, so the step
    // follows the finished value.
    GrabPointMoved(id, point);
    emit AddUndoStep();
}

QRectF ExtrudeInPreviewControl::boundingRect() const {
    return rectToRectF(selectionOrImageBounds(window));
}

void ExtrudeInPreviewControl::paint(QPainter* painter, const QStyleOptionGraphicsItem*, QWidget*) {
    if (!m_activateHelper.isActive() || !previewHasImage(window))
        return;
    const QPointF handle = handlePoint();
    painter->setRenderHint(QPainter::Antialiasing);
    const double z = previewZoom(window);
    QPen dark = m_style.pen(InPreviewStyle::GuideDarkPen, z);
    QPen light = m_style.pen(InPreviewStyle::GuideLightPen, z);
    dark.setDashOffset(0);
    // Shifting the light pen by the first dash length, 5, puts its dashes into the gaps of the
    // dark one, so the line alternates between both colours.
    light.setDashOffset(dark.dashPattern().value(0));
    const QPointF start = centreOf(selectionOrImageBounds(window));
    painter->setPen(dark);
    painter->drawLine(start, handle);
    painter->setPen(light);
    painter->drawLine(start, handle);
}

QVariant ExtrudeInPreviewControl::itemChange(GraphicsItemChange change, const QVariant& value) {
    if (change == ItemVisibleHasChanged) {
        const bool on = value.toBool() && m_activateHelper.isActive();
        setAcceptHoverEvents(on);
        // Qualified because the control is a widget as well, and both bases have a setEnabled.
        QGraphicsItem::setEnabled(on);
        // The handle hangs from the anchor beside this item, not below it, so it does not inherit
        // the visibility and is switched explicitly.
        m_grabPoint->setVisible(on);
    }
    return InPreviewParameterControl::itemChange(change, value);
}

} // namespace lustrane
