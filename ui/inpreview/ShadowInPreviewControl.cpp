/*
 * Lets the user place a shadow by dragging its four-cornered outline in the preview, or with a
 * direction dial, a distance slider and a mode switch on the page. All of these edit one
 * ShadowValue, which holds the corners twice: as offsets for the drop shadow and as fractions of
 * the bounds for the perspective shadow. Free functions translate between that value and image
 * pixels. An edit goes into m_value first; handles are then refreshed from it and the whole value
 * is emitted as text under one key. Perspective drags need a press before the first move.
 */
#include "ui/inpreview/ShadowInPreviewControl.h"

#include "effects/shadow/ShadowFilter.h"
#include "filter/ParameterRegistry.h"
#include "render/ParameterScaleFactor.h"
#include "ui/controls/MultiModeSliderControl.h"
#include "ui/controls/RadioGroupControl.h"
#include "ui/controls/RotationControl.h"
#include "ui/controls/widgets/SliderScaler.h"
#include "ui/inpreview/InPreviewGrabPoint.h"

#include <QPainter>
#include <QPushButton>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

namespace lustrane {

namespace {

const int kModeKey = ShadowFilter::kLegacyMode;
const int kDirectionKey = ShadowFilter::kOffsetDirection;
const int kDistanceKey = ShadowFilter::kLegacyOffsets[0];
const int kSideIds[] = {TopSide, RightSide, LeftSide, BottomSide};
const int kCornerIds[] = {TopLeftCorner, TopRightCorner, BottomLeftCorner, BottomRightCorner};

// One factor, looked up by the distance key, serves all eight corner offsets. Reading and storing
// must use the same one, or an offset would change each time it made the round trip.
float offsetFactor() {
    return parameterScaleFactor(kDistanceKey);
}

// Turns corner offset i into pixels. The entries are x, y pairs for top left, top right, bottom
// left and bottom right, so even indices are horizontal and odd ones vertical.
double px(const ShadowValue& v, const Rect& B, int i) {
    return double(scaledValueToPixels(B, 1.0f, offsetFactor(), v.cornerOffsets[i]));
}

// The mean corner offset in pixels.
QPointF meanOffset(const ShadowValue& v, const Rect& B) {
    if (v.dropShadow)
        return QPointF((px(v, B, 0) + px(v, B, 2) + px(v, B, 4) + px(v, B, 6)) * 0.25,
                       (px(v, B, 1) + px(v, B, 3) + px(v, B, 5) + px(v, B, 7)) * 0.25);
    // Perspective corners are fractions of the bounds, so x entries scale with the width and y
    // entries with the height. With a width of 200 and x fractions 0.1, 0.1, 0.3 and 0.3 the mean
    // is (20 + 20 + 60 + 60) * 0.25 = 40 pixels.
    const double w = B.width(), h = B.height();
    const double* f = v.cornerFractions;
    return QPointF((f[0] * w + f[2] * w + f[4] * w + f[6] * w) * 0.25,
                   (f[1] * h + f[3] * h + f[5] * h + f[7] * h) * 0.25);
}

// Enforces what a drop shadow may store: offsets in a known mode whose corners form an
// axis-parallel rectangle. Modes are repaired before the shape is tested, so a repaired entry can
// itself make the test fail.
void repairAndCheckRectangle(ShadowValue& v) {
    for (ScaledValue& o : v.cornerOffsets)
        if (o.mode != ScaledValue::kAdaptive && o.mode != ScaledValue::kFixed)
            o = ScaledValue(ScaledValue::kAdaptive, 50);
    const ScaledValue* o = v.cornerOffsets;
    // The top corners must share y (1, 3), the left ones x (0, 4), the right ones x (2, 6) and the
    // bottom ones y (5, 7). The comparison is exact: a difference in the last bit counts as no
    // rectangle and zeroes all eight values, while their modes stay.
    const bool rectangle = o[1].value == o[3].value && o[0].value == o[4].value && o[2].value == o[6].value &&
                           o[5].value == o[7].value;
    if (!rectangle)
        for (ScaledValue& e : v.cornerOffsets)
            e.value = 0;
}

bool finite(const Quadrilateral& q) {
    for (QPointF p : {q.topLeft, q.topRight, q.bottomLeft, q.bottomRight})
        if (!std::isfinite(p.x()) || !std::isfinite(p.y()))
            return false;
    return true;
}

// An axis-parallel rectangle through two opposite corners, so the drop shadow's exact
// rectangle check never fails on a rounding of the scaling.
Quadrilateral rectangleThrough(QPointF a, QPointF b, bool aIsTopLeftDiagonal) {
    // Each coordinate is copied unchanged into two corners, so shared edges are exactly equal.
    // With a = (10, 20) as top left and b = (110, 70) the corners are (10, 20), (110, 20), (10,
    // 70) and (110, 70).
    const double xa = a.x(), ya = a.y(), xb = b.x(), yb = b.y();
    if (aIsTopLeftDiagonal) // a: topLeft, b: bottomRight
        return {{xa, ya}, {xb, ya}, {xa, yb}, {xb, yb}};
    // a: topRight, b: bottomLeft
    return {{xb, ya}, {xa, ya}, {xb, yb}, {xa, yb}};
}

} // namespace

Quadrilateral shadowCorners(const ShadowValue& value, const Rect& B) {
    if (B.isEmpty())
        return Quadrilateral();
    double c[4][2];
    // The render's own mapping: the shape's rectangle is also the base of the offsets.
    value.cornerPoints(B, B, 1.0, c);
    return {{c[0][0], c[0][1]}, {c[1][0], c[1][1]}, {c[2][0], c[2][1]}, {c[3][0], c[3][1]}};
}

void setShadowCorners(ShadowValue& value, const Rect& B, const Quadrilateral& q) {
    // Returning here leaves the value as it was. Empty bounds would give the fractions below a
    // zero divisor.
    if (B.isEmpty() || !finite(q))
        return;
    const double L = B.left, T = B.top, R = B.right, Bm = B.bottom;
    // Each corner is measured from the same corner of the bounds, so a quadrilateral equal to B
    // gives eight zeros. With B from 0 to 200 horizontally and the top right corner at x = 250,
    // d[2] is 50 and the perspective shadow stores 50 / 200 = 0.25.
    const double d[8] = {q.topLeft.x() - L,     q.topLeft.y() - T,     q.topRight.x() - R,
                         q.topRight.y() - T,    q.bottomLeft.x() - L,  q.bottomLeft.y() - Bm,
                         q.bottomRight.x() - R, q.bottomRight.y() - Bm};
    if (!value.dropShadow) {
        const double w = B.width(), h = B.height();
        for (int i = 0; i < 8; ++i)
            value.cornerFractions[i] = d[i] / (i % 2 == 0 ? w : h);
        return;
    }
    // The first offset's mode decides the unit for all eight, so the entries must share one mode.
    const bool adaptive = value.cornerOffsets[0].mode == ScaledValue::kAdaptive;
    for (int i = 0; i < 8; ++i)
        value.cornerOffsets[i].value =
            adaptive ? double(pixelsToPercent(B, 1.0f, offsetFactor(), d[i])) : d[i];
    repairAndCheckRectangle(value);
}

void shadowCenterOffset(const ShadowValue& value, const Rect& B, double& direction, double& distance) {
    const QPointF m = meanOffset(value, B);
    // Screen y grows downward, so it is negated to make the angle run counter-clockwise. A mean
    // offset of (0, -10) lies above the centre and gives atan2(10, 0), which is 90 degrees.
    // Negative angles are moved up by a full turn.
    double a = std::atan2(-m.y(), m.x());
    if (a < 0)
        a += 6.283185307;
    direction = a * 57.29577951;
    distance = std::hypot(m.x(), m.y());
    // A fixed distance goes out in pixels without a limit. The perspective shadow converts with
    // factor 1 because its fractions carry no offset scaling; moveCentreAlong uses the same factor
    // on the way back.
    if (value.cornerOffsets[0].mode == ScaledValue::kAdaptive) {
        const double p = pixelsToPercent(B, 1.0f, value.dropShadow ? offsetFactor() : 1.0f, distance);
        distance = p < 0 ? 0.0 : std::min(double(value.maxDistance), p);
    }
}

// Shifts all corners by the difference between the target and the present mean offset, so the
// shape is kept. The target is an offset from the centre of B, not an image position: with a mean
// of (10, 0) and a target of (30, 0) each corner moves 20 pixels to the right.
void moveShadowCenterTo(ShadowValue& value, QPointF target, const Rect& B) {
    if (B.isEmpty() || !std::isfinite(target.x()) || !std::isfinite(target.y()))
        return;
    const QPointF m = meanOffset(value, B);
    if (!value.dropShadow) {
        const double dx = (target.x() - m.x()) / B.width(), dy = (target.y() - m.y()) / B.height();
        for (int i = 0; i < 8; i += 2) {
            value.cornerFractions[i] += dx;
            value.cornerFractions[i + 1] += dy;
        }
        return;
    }
    double dx = target.x() - m.x(), dy = target.y() - m.y();
    if (value.cornerOffsets[0].mode == ScaledValue::kAdaptive) {
        dx = pixelsToPercent(B, 1.0f, offsetFactor(), dx);
        dy = pixelsToPercent(B, 1.0f, offsetFactor(), dy);
    }
    // Equal entries receive the same addend and stay exactly equal, so a rectangle still passes
    // the exact test in repairAndCheckRectangle.
    for (int i = 0; i < 8; i += 2) {
        value.cornerOffsets[i].value += dx;
        value.cornerOffsets[i + 1].value += dy;
    }
    repairAndCheckRectangle(value);
}

ShadowInPreviewControl::ShadowInPreviewControl(QObject* window, int key)
    : HandlesControl(window, ShadowFilter::kCode) {
    keys.append(key);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    m_modeControl =
        new RadioGroupControl(kModeKey, tr("Shadow Mode"), tr("Select different shadow modes"), 1, 2);
    m_modeControl->AddButton(ShadowFilter::kDropShadowMode, tr("Drop Shadow"),
                             tr("Mode for creating simple shadows that appear directly under your object"));
    m_modeControl->AddButton(ShadowFilter::kPerspectiveShadowMode, tr("Perspective Shadow"),
                             tr("Mode for creating 3-D perspective shadows"));
    // The window's control width, without reaching into the window.
    const int avg = fontMetrics().averageCharWidth();
    m_modeControl->setMinimumWidth(19 * avg + 196);
    layout->addWidget(m_modeControl);
    m_rotationControl = new RotationControl(
        kDirectionKey, tr("Center Offset Direction"),
        tr("Direction the shadow is moved from the center of the selection or layer"), false);
    layout->addWidget(m_rotationControl);
    std::map<int, SliderSettings> settings = {
        {ScaledValue::kFixed,
         SliderSettings(
             tr("Center Offset Distance (pixels)"),
             tr("Distance in pixels the shadow is moved from the center of the selection or layer"), 0, 4000,
             0.8, 300, 1.0, false, 0)},
        {ScaledValue::kAdaptive,
         SliderSettings(tr("Center Offset Distance (%)"),
                        tr("Distance the shadow is moved from the center of the selection or layer as a "
                           "percentage of image size"),
                        0, 100, 0, 0, 1.0, false, 0)},
    };
    m_distanceControl = new MultiModeSliderControl(
        kDistanceKey, settings, std::make_shared<SelectionBasedSliderScaler>(kDistanceKey));
    layout->addWidget(m_distanceControl);
    m_resetButton = new QPushButton(tr("Reset Bounding Box"));
    m_resetButton->setToolTip(tr("Reset shadow shape to the original selection defaults"));
    layout->addWidget(m_resetButton);
    m_value.maxDistance = 400;

    // The window is known here only as a QObject, so its signals are connected by name. Qt
    // resolves these at run time, and a wrong signature yields a warning instead of a compile
    // error.
    if (window)
        connect(window, SIGNAL(ScalingModeChanged(int)), m_distanceControl, SLOT(OnScalingChanged(int)));
    connect(m_distanceControl, &SliderControl::AddUndoStep, this, &ShadowInPreviewControl::OnAddUndoStep);
    connect(m_distanceControl, &ParameterControl::ValueChanged, this,
            &ShadowInPreviewControl::OnDistanceChanged);
    connect(m_rotationControl, &ParameterControl::ValueChanged, this,
            &ShadowInPreviewControl::OnDirectionChanged);
    connect(m_modeControl, &ParameterControl::ValueChanged, this,
            &ShadowInPreviewControl::OnShadowModeChanged);
    connect(m_resetButton, &QPushButton::clicked, this, &ShadowInPreviewControl::OnResetClicked);
    if (window)
        connect(window, SIGNAL(FilterModeChanged(int)), this, SLOT(OnFilterModeChanged(int)));

    const QString corner = tr("Move the corner using perspective controls. Hold down control and/or shift to "
                              "constrain movement.");
    const QString side = tr("Move the side anywhere. Hold down shift to constrain movement.");
    const QString pull = tr("Pull the corner to a new, constrained position");
    for (int id : kCornerIds) {
        m_perspectiveToolTips[id] = corner;
        m_dropToolTips[id] = pull;
    }
    for (int id : kSideIds)
        m_perspectiveToolTips[id] = side;
    // Never shown: the drop shadow hides its side handles.
    m_dropToolTips[RightSide] = QStringLiteral("You shouldn't be seeing this right");
    m_dropToolTips[LeftSide] = QStringLiteral("You shouldn't be seeing this left");
    m_dropToolTips[BottomSide] = QStringLiteral("You shouldn't be seeing this bottom");
    m_dropToolTips[TopSide] = QStringLiteral("You shouldn't be seeing this top");
    // The methods below look handles up by id without a null check, so every corner and side id
    // has to be added here.
    for (int id : {16, 23, 17, 20, 21, 19, 22, 18})
        addHandle(id);
    setAcceptHoverEvents(true);

    // The slider's default distance is derived from the parameter's default text; m_value is not
    // touched. Without bounds there is nothing to measure against and the distance stays 0.
    ShadowValue defaults(parameterDefault(key).toString());
    double direction = 0, distance = 0;
    const Rect B = selectionOrImageBounds(window);
    if (!B.isEmpty())
        shadowCenterOffset(defaults, B, direction, distance);
    m_distanceControl->setDefaultScaledValue(ScaledValue(defaults.cornerOffsets[0].mode, distance));
    QGraphicsItem::setToolTip(tr("Drag to move the shadow to a new position"));
}

void ShadowInPreviewControl::emitValue() {
    emit ValueChanged(keys.first(), QVariant(m_value.toString()));
}

void ShadowInPreviewControl::showHandles(bool on) {
    if (on)
        updateGrabPoints();
    else
        m_handles.hideAll();
}

// Side handles need the perspective mode as well, because draggedQuadrilateral ignores side drags
// of a drop shadow.
void ShadowInPreviewControl::applyGrabPointVisibility() {
    const bool on = QGraphicsItem::isVisible() && m_activateHelper.isActive();
    for (int id : kSideIds)
        m_handles.at(id)->setVisible(on && !m_value.dropShadow);
    for (int id : kCornerIds)
        m_handles.at(id)->setVisible(on);
}

void ShadowInPreviewControl::updateGrabPoints() {
    prepareGeometryChange();
    const Quadrilateral q = shadowCorners(m_value, selectionOrImageBounds(window));
    m_handles.at(TopRightCorner)->setPoint(q.topRight);
    m_handles.at(TopLeftCorner)->setPoint(q.topLeft);
    m_handles.at(BottomRightCorner)->setPoint(q.bottomRight);
    m_handles.at(BottomLeftCorner)->setPoint(q.bottomLeft);
    applyGrabPointVisibility();
    if (m_value.dropShadow)
        return;
    // Midpoints are read from the corner handles, which must therefore be placed first. Corners at
    // (0, 0) and (100, 20) put the handle between them at (50, 10).
    auto between = [&](int a, int b) {
        return (m_handles.at(a)->point() + m_handles.at(b)->point()) / 2;
    };
    m_handles.at(TopSide)->setPoint(between(TopLeftCorner, TopRightCorner));
    m_handles.at(RightSide)->setPoint(between(TopRightCorner, BottomRightCorner));
    m_handles.at(BottomSide)->setPoint(between(BottomRightCorner, BottomLeftCorner));
    m_handles.at(LeftSide)->setPoint(between(TopLeftCorner, BottomLeftCorner));
}

// Writes m_value back to the page, so a drag in the preview shows on the dial and slider. With
// empty bounds those two keep their last reading.
void ShadowInPreviewControl::updateControls() {
    const Rect B = selectionOrImageBounds(window);
    if (!B.isEmpty()) {
        double direction = 0, distance = 0;
        shadowCenterOffset(m_value, B, direction, distance);
        m_rotationControl->SetValueWithKey(kDirectionKey, QVariant(direction));
        m_distanceControl->SetValueWithKey(
            kDistanceKey, QVariant(QStringLiteral("%1 %2").arg(distance).arg(m_value.cornerOffsets[0].mode)));
    }
    m_modeControl->SetValueWithKey(
        kModeKey,
        QVariant(m_value.dropShadow ? ShadowFilter::kDropShadowMode : ShadowFilter::kPerspectiveShadowMode));
    // Both maps have entries for all eight handles, so a mode switch leaves no tip of the other
    // mode behind.
    const QMap<int, QString>& tips = m_value.dropShadow ? m_dropToolTips : m_perspectiveToolTips;
    for (auto it = tips.begin(); it != tips.end(); ++it)
        m_handles.at(it.key())->setToolTip(it.value());
}

void ShadowInPreviewControl::SetValueWithKey(int in_key, QVariant val) {
    if (keys.isEmpty() || in_key != keys.first())
        return;
    // The window may show the item before it pushes values; the handles join it then.
    addGrabPointsToScene();
    // A text with 16 or fewer fields is reported but still parsed, and the handles and widgets
    // show whatever value results.
    const QString text = val.toString();
    if (text.split(QLatin1Char('|')).size() <= 16)
        reportUnreadable(in_key, val);
    m_value.fromString(text);
    updateGrabPoints();
    updateControls();
}

Quadrilateral ShadowInPreviewControl::draggedQuadrilateral(int id, QPointF point) const {
    const QuadrilateralDrag drag{id, point};
    if (m_value.dropShadow) {
        // A drop shadow drag starts from the current corners on each move. An id outside the
        // corner range returns them unchanged.
        const Quadrilateral start = shadowCorners(m_value, selectionOrImageBounds(window));
        if (id < TopRightCorner || id > BottomRightCorner)
            return start;
        const Quadrilateral q = AspectRatioConstrainerWithCorner().Constrain(start, drag);
        // The dragged corner and its diagonal opposite are taken from the constrained result, and
        // the other two are rebuilt from them. Using the other diagonal would lose the exact
        // position of the dragged corner.
        if (id == TopLeftCorner || id == BottomRightCorner)
            return rectangleThrough(q.topLeft, q.bottomRight, true);
        return rectangleThrough(q.topRight, q.bottomLeft, false);
    }
    // Perspective drags always start from the outline saved at press, so constraints do not build
    // up from move to move and a modifier pressed midway applies to the whole movement.
    const Qt::KeyboardModifiers mods =
        m_handles.at(id) ? m_handles.at(id)->modifiers() : Qt::NoModifier;
    const bool shift = mods & Qt::ShiftModifier, ctrl = mods & Qt::ControlModifier;
    const bool side = id >= RightSide && id <= TopSide;
    // The combination is tested before the single keys, since each of those tests would match it
    // too. Shift alone depends on the handle: sides go to the normal-direction constrainer,
    // corners to the aspect ratio one.
    if (shift && ctrl)
        return PredominantDirectionConstrainer().Constrain(m_pressQuadrilateral, drag);
    if (ctrl)
        return BothEndsGetLongerConstrainer().Constrain(m_pressQuadrilateral, drag);
    if (shift && side)
        return SideDragNormalDirectionOnlyConstrainer().Constrain(m_pressQuadrilateral, drag);
    if (shift)
        return AspectRatioConstrainerWithCorner().Constrain(m_pressQuadrilateral, drag);
    return NullConstrainer().Constrain(m_pressQuadrilateral, drag);
}

void ShadowInPreviewControl::GrabPointPressed(int) {
    m_pressQuadrilateral = shadowCorners(m_value, selectionOrImageBounds(window));
}

void ShadowInPreviewControl::GrabPointMoved(int id, QPointF point) {
    const Quadrilateral q = draggedQuadrilateral(id, point);
    // The corners are stored before the handles are read back from m_value, so the handles show
    // what was kept. A non-finite drag leaves them in place.
    setShadowCorners(m_value, selectionOrImageBounds(window), q);
    updateGrabPoints();
    updateControls();
    emitValue();
}

void ShadowInPreviewControl::GrabPointReleased(int id, QPointF point) {
    // The release point is applied before the undo step is announced, so the step includes the
    // final position.
    GrabPointMoved(id, point);
    emit AddUndoStep();
}

void ShadowInPreviewControl::StartDrag(QPointF mouse) {
    m_lastDragPos = mouse;
}

void ShadowInPreviewControl::DragTo(QPointF mouse) {
    // boundingRect is computed from m_value, so the scene must be told before setShadowCorners
    // alters it.
    prepareGeometryChange();
    const QPointF delta = mouse - m_lastDragPos;
    // Moving the reference along makes each delta cover one event: mouse positions 100, 105 and
    // 112 give 5 and then 7.
    m_lastDragPos = mouse;
    const Rect B = selectionOrImageBounds(window);
    Quadrilateral q = shadowCorners(m_value, B);
    for (QPointF* p : {&q.topLeft, &q.topRight, &q.bottomLeft, &q.bottomRight})
        *p += delta;
    setShadowCorners(m_value, B, q);
    updateGrabPoints();
    updateControls();
    emitValue();
}

void ShadowInPreviewControl::EndDrag(QPointF) {
    emitValue();
    emit AddUndoStep();
}

void ShadowInPreviewControl::moveCentreAlong(double radians, ScaledValue s) {
    // With a zero offset atan2 gives 0, and OnDistanceChanged could no longer read the direction
    // back from the corners. A distance of 0.1 in the slider's unit is used instead.
    if (s.value < 1e-7)
        s.value = 0.1;
    float factor = 1.0f;
    if (m_value.dropShadow) {
        // moveShadowCenterTo looks at the first offset's mode alone, so all eight take over the
        // slider's mode before the move. Perspective fractions need neither mode nor factor.
        for (ScaledValue& o : m_value.cornerOffsets)
            o.mode = s.mode;
        factor = offsetFactor();
    }
    const Rect B = selectionOrImageBounds(window);
    const double d = scaledValueToPixels(B, 1.0f, factor, s);
    // The sine is negated because y points down: 90 degrees at 40 pixels gives the target (0,
    // -40), above the centre.
    moveShadowCenterTo(m_value, QPointF(std::cos(radians) * d, -std::sin(radians) * d), B);
    updateGrabPoints();
    emitValue();
}

void ShadowInPreviewControl::OnDirectionChanged(int, QVariant variant_val) {
    moveCentreAlong(variant_val.toDouble() * 0.017453292, m_distanceControl->scaledValue());
}

void ShadowInPreviewControl::OnDistanceChanged(int, QVariant variant_val) {
    // The direction comes from the stored corners, not from the dial, and is computed as in
    // shadowCenterOffset.
    const QPointF m = meanOffset(m_value, selectionOrImageBounds(window));
    double a = std::atan2(-m.y(), m.x());
    if (a < 0)
        a += 6.283185307;
    moveCentreAlong(a * 57.29577951 * 0.017453292, parseScaledValue(variant_val.toString()));
}

// An unknown mode number leaves the shadow type as it was. Offsets and fractions are stored side
// by side and neither is converted here, so returning to a mode brings back its earlier shape.
void ShadowInPreviewControl::OnShadowModeChanged(int, QVariant variant_val) {
    const int mode = variant_val.toInt();
    if (mode == ShadowFilter::kDropShadowMode)
        m_value.dropShadow = true;
    else if (mode == ShadowFilter::kPerspectiveShadowMode)
        m_value.dropShadow = false;
    updateControls();
    updateGrabPoints();
    emitValue();
}

void ShadowInPreviewControl::OnResetClicked(bool) {
    // A default-constructed value supplies the reset shape. Just the active mode's corners are
    // replaced; the other mode keeps its own.
    const ShadowValue fresh;
    if (m_value.dropShadow)
        std::copy(std::begin(fresh.cornerOffsets), std::end(fresh.cornerOffsets),
                  std::begin(m_value.cornerOffsets));
    else
        std::copy(std::begin(fresh.cornerFractions), std::end(fresh.cornerFractions),
                  std::begin(m_value.cornerFractions));
    updateControls();
    updateGrabPoints();
    emitValue();
}

void ShadowInPreviewControl::OnFilterModeChanged(int) {
    applyGrabPointVisibility();
}

void ShadowInPreviewControl::OnAddUndoStep() {
    emit AddUndoStep();
}

QRectF ShadowInPreviewControl::boundingRect() const {
    const Rect B = selectionOrImageBounds(window);
    if (B.isEmpty())
        return QRectF();
    return rectToRectF(m_value.mapRectBounds(B, B, B, 1.0));
}

void ShadowInPreviewControl::paint(QPainter* painter, const QStyleOptionGraphicsItem*, QWidget*) {
    if (!m_activateHelper.isActive() || !previewHasImage(window))
        return;
    // Activation can change between updates of the handles, so their visibility is brought up to
    // date on each paint.
    applyGrabPointVisibility();
    painter->setRenderHint(QPainter::Antialiasing);
    const double z = previewZoom(window);
    QPen light = m_style.pen(InPreviewStyle::GuideLightPen, z);
    QPen dark = m_style.pen(
        hovered() ? InPreviewStyle::GuideHoverDarkPen : InPreviewStyle::GuideDarkPen, z);
    light.setDashOffset(0);
    // The dark pen starts one dash further into its pattern, so it begins with a gap where the
    // light pen draws its first dash. An empty pattern gives an offset of 0.
    dark.setDashOffset(light.dashPattern().value(0));
    const QPolygonF outline = quadPolygon(shadowCorners(m_value, selectionOrImageBounds(window)));
    painter->setBrush(Qt::NoBrush);
    painter->setPen(light);
    painter->drawPolygon(outline);
    painter->setPen(dark);
    painter->drawPolygon(outline);
}

} // namespace lustrane
