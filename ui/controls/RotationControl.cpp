/*
 * Lets the user set a whole-degree angle with a round or quarter dial coupled to an edit box. A
 * drag turns the global cursor position into an angle and passes it by signal to the control,
 * which folds it into the allowed range, shows it in the box with the box's signals blocked, and
 * reports it. Numbers entered in the box travel the other way, to the report and the dial. Angles
 * pushed in from outside update both without being reported. Undo steps are signalled apart from
 * values, when a drag or a box edit ends.
 */
#include "ui/controls/RotationControl.h"

#include "ui/controls/widgets/SliderEditBox.h"

#include <QApplication>
#include <QCursor>
#include <QGridLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>

#include <cmath>

namespace lustrane {

namespace {
constexpr double kDegreesToRadians = 0.017453292;
constexpr int kDialSize = 55;
} // namespace

RotationCanvas::RotationCanvas(QWidget* parent) : QWidget(parent) {
    setMinimumSize(kDialSize, kDialSize);
    setMaximumSize(kDialSize, kDialSize);
}

// Mirroring dx makes atan2 yield -180..180 with the seam on the right, and the added half turn
// shifts that to 0..360. Straight up (dx 0, dy -1) gives -90 + 180 = 90.
int RotationCanvas::angleOfOffset(double dx, double dy) {
    // Rounded, not truncated: a pointer straight right reads 0 and straight down 270.
    const double degrees = (std::atan2(dy, -dx) + M_PI) * 180.0 / M_PI;
    // Straight right comes out as 180 + 180 = 360, which the remainder folds to 0.
    int a = int(std::lround(degrees)) % 360;
    return a < 0 ? a + 360 : a;
}

QPoint RotationCanvas::pivot() const {
    return QPoint((width() - 1) / 2, (height() - 1) / 2);
}

QPoint InclinationCanvas::pivot() const {
    return QPoint(12, height() - 13);
}

void RotationCanvas::mousePressEvent(QMouseEvent* event) {
    if (!(event->buttons() & Qt::LeftButton)) {
        QWidget::mousePressEvent(event);
        return;
    }
    m_dragging = true;
    // The filter sits on the whole application so that the drag goes on after the pointer leaves
    // the small dial. It must come off again at the release, because while dragging it swallows
    // mouse moves meant for other widgets.
    qApp->installEventFilter(this);
    updateRotationFromCursor();
}

bool RotationCanvas::eventFilter(QObject* watched, QEvent* event) {
    if (m_dragging && event->type() == QEvent::MouseMove) {
        updateRotationFromCursor();
        return true;
    }
    if (m_dragging && event->type() == QEvent::MouseButtonRelease) {
        qApp->removeEventFilter(this);
        m_dragging = false;
        // The final angle goes out before the undo step, so the step covers the value the drag
        // ended on.
        updateRotationFromCursor();
        emit sendUndoStep();
        return true;
    }
    return QWidget::eventFilter(watched, event);
}

void RotationCanvas::updateRotationFromCursor() {
    const QPoint p = mapToGlobal(pivot());
    const QPoint c = QCursor::pos();
    const double dx = c.x() - p.x();
    const double dy = c.y() - p.y();
    // A pointer exactly on the pivot has no direction, so the last angle stays.
    if (std::fabs(dx) <= 1e-12 && std::fabs(dy) <= 1e-12)
        return;
    m_angle = angleOfOffset(dx, dy);
    update();
    emit newRotation(m_angle);
}

QColor RotationCanvas::lineColor() const {
    const QWidget* control = parentWidget() ? parentWidget() : this;
    return QColor(control->isEnabled() ? "#e0e0e0" : "#999999");
}

void RotationCanvas::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(lineColor(), 2, Qt::SolidLine, Qt::SquareCap, Qt::BevelJoin));
    const double r = width() / 2 - 10;
    const QPointF c(width() * 0.5, height() * 0.5);
    painter.setBrush(Qt::NoBrush);
    painter.drawEllipse(QRectF(c.x() - r, c.y() - r, 2 * r, 2 * r));
    // Negated because screen y grows downwards. On the 55 pixel dial r is 27 - 10 = 17, so 90
    // degrees puts the tip 17 pixels above the centre.
    const double g = -m_angle * kDegreesToRadians;
    const QPointF tip(c.x() + r * std::cos(g), c.y() + r * std::sin(g));
    painter.drawLine(c, tip);
    painter.setBrush(Qt::black);
    painter.drawEllipse(QRectF(tip.x() - 4, tip.y() - 4, 8, 8));
    painter.drawEllipse(QRectF(tip.x() - 3.5, tip.y() - 3.5, 7, 7));
}

void InclinationCanvas::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QWidget* control = parentWidget() ? parentWidget() : this;
    const QBrush ink(control->isEnabled() ? Qt::black : Qt::gray);
    painter.setPen(QPen(ink, 2, Qt::SolidLine, Qt::SquareCap, Qt::BevelJoin));
    const int w = width() - 24;
    const int h = height() - 24;
    // Qt counts pie angles in sixteenths of a degree, counter-clockwise from the right. The
    // rectangle is twice the quarter's size and centred on (12, 12 + h), which leaves just its
    // upper right quarter to draw.
    painter.drawPie(QRect(12 - w, 12, 2 * w, 2 * h), 0, 90 * 16);
    const double g = -m_angle * kDegreesToRadians;
    const QPointF p(12, 12 + h);
    const QPointF tip(12 + w * std::cos(g), 12 + h + w * std::sin(g));
    painter.drawLine(p, tip);
    painter.setBrush(Qt::black);
    painter.drawEllipse(QRectF(tip.x() - 4, tip.y() - 4, 8, 8));
    painter.setBrush(Qt::white);
    painter.drawEllipse(QRectF(tip.x() - 3.5, tip.y() - 3.5, 7, 7));
}

RotationControl::RotationControl(int key, const QString& label, const QString& tooltip, bool inclination)
    : m_key(key), m_maximum(inclination ? 90 : 360) {
    setToolTip(tooltip);
    setMinimumSize(100, 60);
    m_editBox = new SliderEditBox(this);
    // The range is set before the signals are connected, so building the control reports nothing.
    m_editBox->setIntRange(0, m_maximum);
    m_editBox->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    auto* text = new QLabel(label, this);
    auto* grid = new QGridLayout(this);
    grid->setContentsMargins(0, 0, 0, 0);
    grid->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    m_dial = inclination ? new InclinationCanvas(this) : new RotationCanvas(this);
    m_dial->setContentsMargins(0, 0, 0, 0);
    grid->addWidget(m_dial, 0, 0, 2, 1);
    grid->addWidget(text, 0, 1, Qt::AlignLeft | Qt::AlignBottom);
    grid->addWidget(m_editBox, 1, 1, Qt::AlignLeft | Qt::AlignTop);
    connect(m_editBox, &QLineEdit::editingFinished, this, &RotationControl::EmitUndoStep);
    connect(m_editBox, qOverload<int>(&SliderEditBox::valueChanged), this,
            &RotationControl::onSpinBoxChanged);
    connect(m_dial, &RotationCanvas::sendUndoStep, this, &RotationControl::EmitUndoStep);
    connect(m_dial, &RotationCanvas::newRotation, this, &RotationControl::updateSpinBox);
}

int RotationControl::normalizeAngle(int v) const {
    // Beyond the quarter, the angle goes to whichever end is nearer round the circle, with the
    // split at 225: 200 becomes 90 and 300 becomes 0.
    if (m_maximum == 90) {
        if (v > 90)
            return v <= (90 + 360) / 2 ? 90 : 0;
        return v < 0 ? 0 : v;
    }
    // The remainder keeps the sign of v, hence the correction: -400 gives -40, then 320. A full
    // turn of 360 becomes 0.
    const int a = v % 360;
    return a < 0 ? a + 360 : a;
}

void RotationControl::SetValueWithKey(int key, QVariant value) {
    if (key != m_key)
        return;
    int v = 0;
    if (!readPushedInt(value, v)) {
        reportUnreadable(key, value);
        v = 0;
    }
    v = normalizeAngle(v);
    m_value = v;
    m_dial->setAngle(v);
    // Without the blocker, the pushed value would come back through onSpinBoxChanged and be
    // reported as an edit by the user.
    const QSignalBlocker blocker(m_editBox);
    m_editBox->setIntValue(v);
}

void RotationControl::onSpinBoxChanged(int a) {
    const int v = normalizeAngle(a);
    emit ValueChanged(m_key, QVariant(v));
    m_value = v;
    m_dial->setAngle(v);
}

void RotationControl::updateSpinBox(int a) {
    const int v = normalizeAngle(a);
    {
        const QSignalBlocker blocker(m_editBox);
        m_editBox->setIntValue(v);
    }
    emit ValueChanged(m_key, QVariant(v));
}

void RotationControl::EmitUndoStep() {
    emit AddUndoStep();
}

} // namespace lustrane
