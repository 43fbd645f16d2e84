/*
 * Edits a bevel profile, either a built-in one from a list or a curve of draggable points, and
 * reports changes as text. The editor owns one BevelCurve and the canvas edits that same object
 * through a plain pointer. A drag changes the curve at each mouse move but is reported only when
 * the release emits curveChanged; the buttons and the list report directly. Values pushed from
 * outside reach the widgets through show, which reports nothing back, and wait for the release
 * while the mouse is held on the canvas.
 */
#include "ui/controls/BevelEditorControl.h"

#include "ui/controls/ControlResources.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

namespace lustrane {

namespace {
// code is stored in the curve and as the combo item's data, label is only marked for translation
// here and goes through tr later, and icon is the picture's base name.
struct Profile {
    int code;
    const char* label;
    const char* icon;
};
const Profile kProfiles[] = {
    {bevel::Button, QT_TRANSLATE_NOOP("BevelEditorControl", "Button"), "BuiltinCurveTypeButton"},
    {bevel::Flat, QT_TRANSLATE_NOOP("BevelEditorControl", "Flat"), "BuiltinCurveTypeFlat"},
    {bevel::Concave, QT_TRANSLATE_NOOP("BevelEditorControl", "Concave"), "BuiltinCurveTypeConcave"},
    {bevel::FlatCarve, QT_TRANSLATE_NOOP("BevelEditorControl", "Flat Carve"), "BuiltinCurveTypeFlatCarve"},
    {bevel::RoundedCarve, QT_TRANSLATE_NOOP("BevelEditorControl", "Rounded Carve"),
     "BuiltinCurveTypeRoundedCarve"},
    {bevel::RoundedPeak, QT_TRANSLATE_NOOP("BevelEditorControl", "Rounded Peak"),
     "BuiltinCurveTypeRoundedPeak"},
    {bevel::RoundedGroove, QT_TRANSLATE_NOOP("BevelEditorControl", "Rounded Groove"),
     "BuiltinCurveTypeRoundedGroove"},
    {bevel::SharpPeak, QT_TRANSLATE_NOOP("BevelEditorControl", "Sharp Peak"), "BuiltinCurveTypeSharpPeak"},
    {bevel::SharpGroove, QT_TRANSLATE_NOOP("BevelEditorControl", "Sharp Groove"),
     "BuiltinCurveTypeSharpGroove"},
    {bevel::DoubleRounded, QT_TRANSLATE_NOOP("BevelEditorControl", "Double Rounded"),
     "BuiltinCurveTypeDoubleRounded"},
    {bevel::RollingSlope, QT_TRANSLATE_NOOP("BevelEditorControl", "Rolling Slope"),
     "BuiltinCurveTypeRolling"},
};

// The header, the declared points and the two codes are all there.
bool bevelTextReadable(const QString& text) {
    // A text with n points has the header, the count, 3 * n point fields and two codes: 3 * 2 + 4
    // = 10 fields for two points. Extra fields are accepted, and the point fields are counted but
    // not parsed.
    const QStringList fields = text.split(QLatin1Char(' '));
    if (fields.at(0) != QLatin1String("CustomCurve:"))
        return false;
    bool ok = false;
    const int declared = fields.value(1).toInt(&ok);
    if (!ok || declared < 2 || declared > BevelCurveRecord::kCapacity)
        return false;
    return fields.size() >= 3 * declared + 4;
}

bool near(float a, float b) {
    return std::fabs(a - b) <= 0.01f;
}
} // namespace

BevelCurveControl::BevelCurveControl(BevelCurve* curve, QWidget* parent) : QWidget(parent), m_curve(curve) {
    setMinimumSize(240, 240);
    setSizePolicy(QSizePolicy::MinimumExpanding, QSizePolicy::MinimumExpanding);
}

// Curve y grows upwards and widget y downwards, so y is flipped. The 7 pixel margin leaves room
// for the point markers: at a width of 240, x = 0 lands on 7 and x = 1 on 232.
QPointF BevelCurveControl::drawnPosition(float x, float y) const {
    const float left = 7, top = 7, right = float(width() - 1 - 7), bottom = float(height() - 1 - 7);
    return QPointF(left + x * (right - left), bottom - y * (bottom - top));
}

// Spreads 0..1 over the whole widget: at a width of 240, pixel 0 gives 0 and pixel 239 gives 1.
// Positions outside leave that range, so moveTo clamps first.
QPointF BevelCurveControl::curvePointAt(QPoint pos) const {
    const float x = float(pos.x()) / float(width() - 1);
    const float y = float(height() - 1 - pos.y()) / float(height() - 1);
    return QPointF(x, y);
}

// Measures in pixels, so the reach of 6 is the same at any canvas size. The first point in reach
// wins when two overlap, and x is written only on a hit.
BevelCurveControl::Hit BevelCurveControl::pointAt(QPoint pos, float& x) const {
    for (const auto& [px, value] : m_curve->points()) {
        const QPointF d = drawnPosition(px, value.y);
        const double dx = std::floor(d.x() + 0.5) - pos.x();
        const double dy = std::floor(d.y() + 0.5) - pos.y();
        if (std::sqrt(dx * dx + dy * dy) <= 6.0) {
            x = px;
            return (px == 0.0f || px == 1.0f) ? EndHit : InnerHit;
        }
    }
    return NoHit;
}

void BevelCurveControl::refindPoints() {
    // An unset x is negative, which find turns into noPoint, so it stays kNone. A point that the
    // reloaded curve no longer has is forgotten the same way.
    auto again = [this](float& x) {
        const BevelCurve::Point p = find(x);
        x = p == m_curve->noPoint() ? kNone : p->first;
    };
    again(m_dragged);
    again(m_selected);
    again(m_beforeDragged);
}

// m_dragState says what the press took: 0 no press, 1 a press that moves nothing, 2 an end point
// that moves in height only, 3 an inner point. State 1 still counts as a held mouse, so pushed
// values wait, and the grab is ended by the release in every case.
void BevelCurveControl::mousePressEvent(QMouseEvent* event) {
    grabMouse();
    m_passedPointX = kNone;
    const QPoint pos = event->pos();
    if (!rect().contains(pos) || m_curve->curveKind != bevel::Custom) {
        m_dragState = 1;
        return;
    }
    float x = kNone;
    const Hit hit = pointAt(pos, x);
    if (hit == EndHit) {
        m_dragState = 2;
        m_dragged = m_selected = x;
    } else if (hit == InnerHit) {
        m_dragState = 3;
        m_dragged = m_selected = x;
        // The drag may remove this point, so its sharp flag is kept for the point that replaces
        // it, and its left neighbour's x for the selection to fall back on.
        const BevelCurve::Point p = m_curve->pointNear(x);
        m_draggedSharp = p->second.sharp;
        const BevelCurve::Point before = m_curve->pointBefore(p);
        m_beforeDragged = before == m_curve->noPoint() ? kNone : before->first;
    } else {
        const QPointF at = curvePointAt(pos);
        // A curve at kCapacity takes no new point, but a press at the x of an existing one may
        // still go on.
        const BevelCurve::Point same = m_curve->pointNear(float(at.x()));
        if (same == m_curve->noPoint() &&
            m_curve->points().size() >= std::size_t(BevelCurveRecord::kCapacity)) {
            m_dragState = 1;
            return;
        }
        const BevelCurve::Point p = m_curve->setPoint(float(at.x()), BevelPointValue{float(at.y()), false});
        // The x is read back from the model, since setPoint may have taken an existing point at a
        // slightly different x.
        m_dragged = m_selected = p->first;
        // A press in an end point's column takes that end point by its height only: it
        // keeps its x, as every end point must.
        if (p->first == m_start || p->first == m_end) {
            m_dragState = 2;
        } else {
            m_dragState = 3;
            m_draggedSharp = false;
            const BevelCurve::Point before = m_curve->pointBefore(p);
            m_beforeDragged = before == m_curve->noPoint() ? kNone : before->first;
        }
    }
    update();
}

void BevelCurveControl::mouseMoveEvent(QMouseEvent* event) {
    if (m_dragState == 1 || m_dragState == 0)
        return;
    setCursor(Qt::DragMoveCursor);
    moveTo(event->pos());
    update();
}

// Applies one mouse position to the dragged point. An inner point is removed and set again at its
// new x, because x is its key. It can also pass over another point: dragged from 0.30 to one at
// 0.50, it is removed at the meeting, and at 0.52 a new point is set while the one at 0.50 stays
// as it was.
void BevelCurveControl::moveTo(QPoint raw) {
    const QRect r = rect();
    const bool outside = !r.contains(raw);
    const QPoint clamped(std::min(std::max(raw.x(), r.left()), r.right()),
                         std::min(std::max(raw.y(), r.top()), r.bottom()));
    const QPointF at = curvePointAt(clamped);
    const float x = float(at.x());
    const float y = float(at.y());
    if (m_dragState == 2) {
        BevelCurve::Point p = find(m_dragged);
        if (p != m_curve->noPoint())
            m_curve->setPoint(p->first, BevelPointValue{y, p->second.sharp});
        return;
    }
    if (m_dragState != 3)
        return;
    // Keeps an inner point more than 0.01 away from both ends, so it cannot replace an end point.
    // At a width of 240, pixel 2 gives 0.0084 and is ignored, while pixel 3 gives 0.0126 and is
    // used. Leaving by the left or right side clamps x to 0 or 1 and also stops here, deleting
    // nothing.
    if (std::fabs(x - m_start) <= m_pointSpacing || std::fabs(x - m_end) <= m_pointSpacing)
        return;
    BevelCurve::Point d = find(m_dragged);
    BevelCurve::Point q = m_curve->noPoint();
    if (d != m_curve->noPoint() && d != m_curve->points().begin()) {
        q = m_curve->otherPointNear(x, d);
        if (q != m_curve->noPoint()) {
            m_passedPointX = q->first;
            m_selected = q->first;
        }
    }
    if (!outside) {
        const float qx = q == m_curve->noPoint() ? kNone : q->first;
        // The dragged point's old place is cleared, unless m_dragged now stands for the point it
        // ran into: that one belongs to the curve and must survive when the drag moves on.
        if (d != m_curve->noPoint() && !(m_passedPointX >= 0 && near(d->first, m_passedPointX)) &&
            !nearEnd(m_passedPointX)) {
            m_curve->removePoint(d);
            m_dragged = kNone;
            m_selected = m_beforeDragged;
        }
        if (qx >= 0) {
            if (!near(qx, 0.0f) && !near(qx, 1.0f)) {
                m_dragged = m_selected = qx;
            }
        } else if (m_passedPointX >= 0 && near(x, m_passedPointX)) {
            // still on the point it ran into
        } else {
            // Also brings the point back when the drag had left by the top or bottom, which
            // removed it, and returned. The remembered sharp flag is used because the old point is
            // gone.
            const BevelCurve::Point added = m_curve->setPoint(x, BevelPointValue{y, m_draggedSharp});
            m_dragged = m_selected = added->first;
            m_passedPointX = kNone;
        }
        return;
    }
    // Leaving by the top or bottom deletes an inner point. The raw position is tested, as the
    // clamped one is never outside.
    if (d != m_curve->noPoint() && !nearEnd(d->first) && (raw.y() < 0 || raw.y() > height() - 1)) {
        m_curve->removePoint(d);
        m_selected = m_beforeDragged;
        m_dragged = kNone;
    }
}

void BevelCurveControl::mouseReleaseEvent(QMouseEvent* event) {
    if (m_dragState == 2 || m_dragState == 3)
        moveTo(event->pos());
    releaseMouse();
    // The state is cleared before curveChanged goes out: a value pushed back while that signal is
    // handled is then shown at once instead of waiting for another release.
    m_dragState = 0;
    m_dragged = kNone;
    unsetCursor();
    update();
    emit curveChanged();
}

void BevelCurveControl::paintEvent(QPaintEvent*) {
    QImage image(size(), QImage::Format_ARGB32_Premultiplied);
    image.fill(isEnabled() ? Qt::white : Qt::lightGray);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    const QColor ink = isEnabled() ? Qt::black : Qt::gray;
    painter.setPen(QPen(ink, 1.5));
    if (m_curve->curveKind != bevel::Custom) {
        // A factory profile is chosen: the greyed canvas shows that profile, not the custom
        // points waiting underneath, which would say the bevel has a shape it has not.
        const int steps = std::max(2, width() - 14);
        QPainterPath profile;
        for (int i = 0; i <= steps; ++i) {
            const float x = float(i) / float(steps);
            const QPointF at = drawnPosition(x, BevelCurve::builtInHeight(m_curve->builtInProfile, x));
            if (i == 0)
                profile.moveTo(at);
            else
                profile.lineTo(at);
        }
        painter.strokePath(profile, painter.pen());
        painter.end();
        QPainter(this).drawImage(0, 0, image);
        return;
    }
    if (!m_curve->piecesValid())
        m_curve->fitPieces();
    QPainterPath path;
    for (const BevelCurvePiece& piece : m_curve->pieces()) {
        for (const BevelCurveSegment& s : piece.segments) {
            auto h = [&s](double x) { return s.c0 + s.c1 * x + s.c2 * x * x + s.c3 * x * x * x; };
            auto slope = [&s](double x) { return s.c1 + 2 * s.c2 * x + 3 * s.c3 * x * x; };
            const double x0 = s.xStart, x1 = s.xEnd, span = x1 - x0;
            const QPointF a = drawnPosition(float(x0), float(h(x0)));
            const QPointF b = drawnPosition(float(x1), float(h(x1)));
            // A cubic over a span is exactly a Bézier curve whose inner control points lie a third
            // of the span from each end, along the slope there. For h = x * x * x over 0..1 the
            // slopes are 0 and 3, so the four heights are 0, 0, 1 - 3 / 3 = 0 and 1. drawnPosition
            // only scales and shifts, which keeps the shape.
            const QPointF c1 = drawnPosition(float(x0 + span / 3), float(h(x0) + slope(x0) * span / 3));
            const QPointF c2 = drawnPosition(float(x1 - span / 3), float(h(x1) - slope(x1) * span / 3));
            path.moveTo(a);
            path.cubicTo(c1, c2, b);
        }
    }
    painter.strokePath(path, painter.pen());
    painter.setBrush(ink);
    for (const auto& [x, value] : m_curve->points()) {
        // The exact comparison works because m_selected is a copy of a point's key.
        const double radius = (m_selected >= 0 && x == m_selected) ? 3.5 : 2.5;
        painter.drawEllipse(drawnPosition(x, value.y), radius, radius);
    }
    painter.end();
    QPainter(this).drawImage(0, 0, image);
}

// Each profile has a second picture for the disabled state. A code that is not in kProfiles gives
// an empty icon.
QIcon BevelEditorControl::profileIcon(int code) {
    ensureControlResources();
    for (const Profile& p : kProfiles) {
        if (p.code != code)
            continue;
        QIcon icon;
        const QString base = QStringLiteral(":/bevel_curves/") + QLatin1String(p.icon);
        icon.addFile(base + QStringLiteral(".png"), QSize(), QIcon::Normal, QIcon::Off);
        icon.addFile(base + QStringLiteral("-disabled.png"), QSize(), QIcon::Disabled, QIcon::Off);
        return icon;
    }
    return QIcon();
}

BevelEditorControl::BevelEditorControl(int key) : m_key(key), m_curve(std::make_unique<BevelCurve>()) {
    auto* layout = new QVBoxLayout(this);
    m_factoryRadio = new QRadioButton(tr("Factory Profile"), this);
    layout->addWidget(m_factoryRadio);
    auto indented = [this, layout](QWidget* a, QWidget* b = nullptr) {
        auto* row = new QHBoxLayout;
        row->addSpacing(25);
        row->addWidget(a);
        if (b)
            row->addWidget(b);
        layout->addLayout(row);
    };
    m_profileCombo = new QComboBox(this);
    m_profileCombo->setIconSize(QSize(32, 32));
    m_profileCombo->setStyleSheet(QStringLiteral(
        "QComboBox { min-height:38px; icon-size:32px; } QComboBox QAbstractItemView { icon-size:32px; }"));
    // The list is filled before the connections are made: the first item added becomes current,
    // and factoryProfileChanged would otherwise report a value and an undo step during
    // construction.
    for (const Profile& p : kProfiles)
        m_profileCombo->addItem(profileIcon(p.code), tr(p.label), p.code);
    indented(m_profileCombo);
    m_customRadio = new QRadioButton(tr("Custom Profile"), this);
    layout->addWidget(m_customRadio);
    m_canvas = new BevelCurveControl(m_curve.get(), this);
    indented(m_canvas);
    auto* interior = new QLabel(tr("<-- Interior"), this);
    interior->setAlignment(Qt::AlignLeft);
    auto* exterior = new QLabel(tr("Exterior -->"), this);
    exterior->setAlignment(Qt::AlignRight);
    indented(interior, exterior);
    m_sharpCornerCheckbox = new QCheckBox(tr("Sharp Corner"), this);
    m_deleteButton = new QPushButton(tr("Delete"), this);
    indented(m_sharpCornerCheckbox, m_deleteButton);

    m_typeGroup = new QButtonGroup(this);
    // The ids are the curve kinds themselves, so curveTypeChanged can store the id it gets.
    m_typeGroup->addButton(m_factoryRadio, bevel::BuiltIn);
    m_typeGroup->addButton(m_customRadio, bevel::Custom);

    // toggled follows every change of a radio button and only enables widgets. clicked and
    // idClicked below follow clicks, so setting a button from code reports nothing.
    connect(m_factoryRadio, &QRadioButton::toggled, m_profileCombo, &QWidget::setEnabled);
    connect(m_customRadio, &QRadioButton::toggled, m_canvas, &QWidget::setEnabled);
    connect(m_profileCombo, qOverload<int>(&QComboBox::currentIndexChanged), this,
            &BevelEditorControl::factoryProfileChanged);
    connect(m_canvas, &BevelCurveControl::curveChanged, this, &BevelEditorControl::curveChanged);
    connect(m_sharpCornerCheckbox, &QCheckBox::clicked, this,
            &BevelEditorControl::sharpCornerCheckboxClicked);
    connect(m_deleteButton, &QPushButton::clicked, this,
            &BevelEditorControl::deleteControlPointButtonClicked);
    connect(m_typeGroup, &QButtonGroup::idClicked, this, &BevelEditorControl::curveTypeChanged);

    m_factoryRadio->setChecked(true);
    m_customRadio->setChecked(false);
    m_profileCombo->setEnabled(true);
    m_canvas->setEnabled(false);
    m_sharpCornerCheckbox->setEnabled(false);
    m_deleteButton->setEnabled(false);
}

BevelEditorControl::~BevelEditorControl() = default;

// Sends the whole curve as one text, whatever part was edited; the undo step goes out after the
// value.
void BevelEditorControl::report() {
    BevelCurveRecord record;
    m_curve->toRecord(record);
    emit ValueChanged(m_key, QVariant(record.toString()));
    emit AddUndoStep();
}

void BevelEditorControl::updatePointButtons() {
    const BevelCurve::Point selected = m_canvas->selectedPoint();
    const bool have = selected != m_curve->noPoint();
    const bool custom = m_curve->curveKind == bevel::Custom;
    m_sharpCornerCheckbox->setEnabled(custom && have);
    // have is tested first because noPoint must not be dereferenced. End points may be sharp but
    // cannot be deleted.
    m_deleteButton->setEnabled(custom && have && selected->first > 0.0f && selected->first < 1.0f);
    m_sharpCornerCheckbox->setChecked(have && selected->second.sharp);
}

void BevelEditorControl::factoryProfileChanged(int index) {
    m_curve->builtInProfile = m_profileCombo->itemData(index).toInt();
    report();
}

// The custom points stay in m_curve while a built-in profile is chosen, so switching back shows
// them again.
void BevelEditorControl::curveTypeChanged(int id) {
    m_curve->curveKind = id;
    updatePointButtons();
    report();
}

void BevelEditorControl::sharpCornerCheckboxClicked(bool checked) {
    const BevelCurve::Point p = m_canvas->selectedPoint();
    if (p == m_curve->noPoint())
        return;
    m_curve->setPoint(p->first, BevelPointValue{p->second.y, checked});
    m_canvas->update();
    report();
}

void BevelEditorControl::deleteControlPointButtonClicked() {
    const BevelCurve::Point p = m_canvas->selectedPoint();
    if (p == m_curve->noPoint() || !(p->first > 0.0f && p->first < 1.0f))
        return;
    // The neighbour is looked up while p is still in the curve. With points at 0, 0.4 and 1,
    // deleting 0.4 selects 0.
    const BevelCurve::Point before = m_curve->pointBefore(p);
    const float beforeX = before == m_curve->noPoint() ? BevelCurveControl::kNone : before->first;
    m_curve->removePoint(p);
    m_canvas->setSelectedX(beforeX);
    m_canvas->update();
    report();
}

void BevelEditorControl::curveChanged() {
    if (m_pending) {
        // A value that came during the drag (an undo, say) wins over the drag.
        m_pending = false;
        show(m_pendingText);
        return;
    }
    updatePointButtons();
    m_canvas->update();
    report();
}

void BevelEditorControl::show(const QString& text) {
    if (bevelTextReadable(text)) {
        BevelCurveRecord record;
        record.fromString(text);
        m_curve->fromRecord(record);
    } else {
        // The factory 'Button' profile over the default points, so the canvas keeps its ends.
        *m_curve = BevelCurve();
    }
    {
        // Unblocked, a change of the list's row would run factoryProfileChanged, which would send
        // the value just received back out with an undo step.
        const QSignalBlocker a(m_factoryRadio), b(m_customRadio), c(m_profileCombo);
        const bool custom = m_curve->curveKind == bevel::Custom;
        m_factoryRadio->setChecked(!custom);
        m_customRadio->setChecked(custom);
        const int index = m_profileCombo->findData(m_curve->builtInProfile);
        if (index >= 0)
            m_profileCombo->setCurrentIndex(index);
    }
    // The toggled connections were blocked with the buttons: set what they would have.
    m_profileCombo->setEnabled(m_factoryRadio->isChecked());
    m_canvas->setEnabled(m_customRadio->isChecked());
    // Comes before updatePointButtons, which reads the selection: the remembered x may have no
    // point in the new curve.
    m_canvas->refindPoints();
    updatePointButtons();
    m_canvas->update();
}

void BevelEditorControl::SetValueWithKey(int key, QVariant value) {
    if (key != m_key)
        return;
    const QString text = value.toString();
    if (!bevelTextReadable(text))
        reportUnreadable(key, value);
    // A later push during the same drag replaces the waiting one, so only the last is shown at the
    // release.
    if (m_canvas->dragState() != 0) {
        m_pending = true;
        m_pendingText = text;
        return;
    }
    show(text);
}

} // namespace lustrane
