/*
 * Couples a slider handle and an edit box to one numeric parameter, through a scale that is linear
 * or bent at a midpoint. Moving the handle converts its position to a value, reports it and writes
 * it to the box; a value from the box is reported as it is and then moves the handle. Each
 * direction blocks the signals of the widget it writes to, since the two would otherwise drive
 * each other in a loop. Values pushed from outside are shown silently. A flag set by handle moves
 * and cleared by each undo step decides whether the end of a mouse gesture records one.
 */
#include "ui/controls/SliderControl.h"

#include "filter/ParameterRegistry.h"
#include "ui/controls/widgets/SliderEditBox.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QSignalBlocker>
#include <QStyle>
#include <QStyleOptionSlider>
#include <QVBoxLayout>

#include <cmath>

namespace lustrane {

namespace {
// Halves go upwards for negative numbers too: 2.5 gives 3 and -2.5 gives -2, where std::round
// would give -3.
double roundHalfUp(double v) {
    return std::floor(v + 0.5);
}
// Converting NaN or an out-of-range double to int is undefined in C++, so NaN becomes 0 and the
// rest is clamped to the int limits first.
int toInt(double v) {
    if (!(v == v))
        return 0;
    return int(std::max(-2147483648.0, std::min(2147483647.0, v)));
}
} // namespace

// --- CustomSlider ---

void CustomSlider::mousePressEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton) {
        QStyleOptionSlider option;
        initStyleOption(&option);
        const QRect groove =
            style()->subControlRect(QStyle::CC_Slider, &option, QStyle::SC_SliderGroove, this);
        const QRect handle =
            style()->subControlRect(QStyle::CC_Slider, &option, QStyle::SC_SliderHandle, this);
        // The value belongs to the handle's centre, which can travel only from half a handle
        // inside the left end of the groove to half a handle inside the right end. With a groove
        // of 0..99 and a handle 10 wide, that is 5..94, so a press at 50 is 45 steps along a span
        // of 89.
        const int half = handle.width() / 2;
        const int first = groove.left() + half, last = groove.right() - half;
        const int point = event->pos().x();
        setValue(QStyle::sliderValueFromPosition(minimum(), maximum(), point - first, last - first,
                                                 option.upsideDown));
        event->accept();
    }
    // The base class runs after the jump, so it finds the handle under the pointer and the same
    // press can go on as a drag.
    QSlider::mousePressEvent(event);
}

void CustomSlider::mouseReleaseEvent(QMouseEvent* event) {
    // On a release, buttons() no longer holds the button that was let go, so this is true only if
    // another button was released while the left one stays down. The drag then continues and
    // nothing is signalled.
    const bool leftStillHeld = event->buttons() & Qt::LeftButton;
    if (!leftStillHeld) {
        emit mouseWasReleased();
        emit AddUndoStep();
    }
    QSlider::mouseReleaseEvent(event);
}

// The base class is not called, so the second press does not move the handle. The release that
// follows a double click still arrives at mouseReleaseEvent, and through it SliderMouseUp records
// the undo step for the reset.
void CustomSlider::mouseDoubleClickEvent(QMouseEvent*) {
    emit doubleClicked();
}

void CustomSlider::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    QStyleOptionSlider option;
    initStyleOption(&option);
    option.subControls = QStyle::SC_SliderGroove;
    option.tickPosition = QSlider::NoTicks;
    style()->drawComplexControl(QStyle::CC_Slider, &option, &painter, this);
    // The mark is painted between groove and handle so that the handle covers it. A range of
    // -100..100 gets it; the double form of SliderControl runs its handle over 0..1000 and
    // therefore does not.
    if (minimum() == -maximum()) {
        painter.setPen(QPen(Qt::black, 1));
        painter.drawLine(width() / 2 - 1, 3, width() / 2 - 1, height() / 2 - 5);
    }
    initStyleOption(&option);
    option.subControls = QStyle::SC_SliderHandle;
    option.tickPosition = QSlider::NoTicks;
    style()->drawComplexControl(QStyle::CC_Slider, &option, &painter, this);
}

void CustomSlider::wheelEvent(QWheelEvent* event) {
    // An ignored wheel event passes to the parent widget. SliderControl ignores it as well, so
    // scrolling over a slider does not change the value.
    event->ignore();
}

// --- SliderControl ---

SliderControl::SliderControl(int key, const SliderSettings& settings) : m_key(key) {
    setSizePolicy(QSizePolicy::MinimumExpanding, QSizePolicy::Maximum);
    m_label = new QLabel(settings.label);
    m_slider = new CustomSlider();
    m_slider->setFocusPolicy(Qt::NoFocus);
    m_slider->setTickPosition(QSlider::TicksAbove);
    m_slider->setSizePolicy(sizePolicy());
    connect(m_slider, &CustomSlider::doubleClicked, this, &SliderControl::setToDefault);
    setToolTip(settings.tooltip);

    m_layout = new QVBoxLayout;
    m_layout->setContentsMargins(0, 0, 0, 0);
    m_layout->setSpacing(0);
    m_row = new QHBoxLayout;
    m_row->setSpacing(0);
    // With a width, the label shares the row with slider and box, right-aligned; with 0 it gets
    // its own line above them.
    if (settings.labelWidth != 0) {
        m_label->setFixedWidth(settings.labelWidth);
        m_label->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        m_row->addWidget(m_label);
        m_layout->setSpacing(4);
    } else {
        m_layout->addWidget(m_label);
    }
    m_row->addWidget(m_slider);
    m_row->addSpacing(4);
    m_editBox = new SliderEditBox(this);
    m_editBox->setToolTip(settings.tooltip);
    m_row->addWidget(m_editBox);
    m_layout->addLayout(m_row);
    setLayout(m_layout);

    connect(m_slider, &QSlider::valueChanged, this, &SliderControl::OnSliderValueChanged);
    connect(m_editBox, &QLineEdit::textChanged, this, &SliderControl::partialChange);
    connect(m_slider, &CustomSlider::mouseWasReleased, this, &SliderControl::SliderMouseUp);
    // 65535 means that no position has been recorded yet; the first SetValueWithKey for this key
    // replaces it.
    m_lastUndoPosition = 65535;

    // Needs the label, slider and box to exist already. The box's valueChanged signals are
    // connected only afterwards, so the initial setup cannot be reported as an edit.
    applySettings(settings);
    connect(m_editBox, qOverload<int>(&SliderEditBox::valueChanged), this,
            qOverload<int>(&SliderControl::onSpinBoxChanged));
    connect(m_editBox, qOverload<double>(&SliderEditBox::valueChanged), this,
            qOverload<double>(&SliderControl::onSpinBoxChanged));
}

void SliderControl::applySettings(const SliderSettings& settings) {
    m_settings = settings;
    m_integer = settings.integer;
    if (m_integer) {
        // The integer form rounds its limits, so 0.5..10.4 becomes 1..10.
        m_valueMinimum = roundHalfUp(settings.minimum);
        m_valueMaximum = roundHalfUp(settings.maximum);
        {
            const QSignalBlocker block(m_editBox);
            m_editBox->setIntRange(toInt(m_valueMinimum), toInt(m_valueMaximum));
        }
        // Narrowing the range can force the handle to a new position. Unblocked, that would run
        // OnSliderValueChanged and report a value nobody chose.
        const QSignalBlocker block(m_slider);
        m_sliderMinimum = settings.minimum;
        m_sliderMaximum = settings.maximum;
        m_slider->setRange(toInt(m_valueMinimum), toInt(m_valueMaximum));
        m_editBox->setIntStep(toInt(roundHalfUp(settings.step)));
    } else {
        m_valueMinimum = settings.minimum;
        m_valueMaximum = settings.maximum;
        {
            const QSignalBlocker block(m_editBox);
            m_editBox->setDoubleRange(m_valueMinimum, m_valueMaximum);
        }
        const QSignalBlocker block(m_slider);
        // The double form has a fixed travel of 1000 steps whatever the value range, so on 0..1
        // one step is worth 0.001.
        m_sliderMinimum = 0.0;
        m_sliderMaximum = 1000.0;
        m_slider->setRange(0, 1000);
        m_editBox->setDoubleStep(settings.step);
    }
    // A position outside 0..1, or NaN, which fails both comparisons, falls back to 0 and so to the
    // plain linear scale.
    m_midpointPosition = settings.midpointPosition >= 0.0 && settings.midpointPosition <= 1.0
                             ? settings.midpointPosition
                             : 0.0;
    // A midpoint value outside the range is replaced by the minimum, which keeps both segments
    // inside the limits.
    m_midpointValue = settings.midpointValue >= m_valueMinimum && settings.midpointValue <= m_valueMaximum
                          ? settings.midpointValue
                          : m_valueMinimum;
    m_label->setText(settings.label);
    setToolTip(settings.tooltip);
    m_editBox->setToolTip(settings.tooltip);
}

QPair<double, double> SliderControl::editRange() const {
    return {m_editBox->rangeBottom(), m_editBox->rangeTop()};
}

// Clamps the value, finds its share of the segment it lies in and applies that share to the
// matching stretch of travel. On 0..100 in the double form, with value 10 at position 0.5, the
// value 5 lands on 250 and 55 lands on 500 + 500 * 45 / 90 = 750. NaN counts as 0 before clamping.
int SliderControl::positionOfValue(double value) {
    double d = value == value ? value : 0.0;
    d = d < m_valueMinimum ? m_valueMinimum : std::min(d, m_valueMaximum);
    if (!(m_midpointPosition == m_midpointPosition))
        m_midpointPosition = 0.0;
    double position;
    if (m_midpointPosition > 0.0) {
        const double m = m_sliderMinimum + (m_sliderMaximum - m_sliderMinimum) * m_midpointPosition;
        double t;
        if (d <= m_midpointValue) {
            t = (d - m_valueMinimum) / (m_midpointValue - m_valueMinimum);
            // If the midpoint value equals the minimum, the lower segment has no width and the
            // division is 0 / 0. The NaN becomes the start of the segment.
            if (!(t == t))
                t = 0.0;
            position = m_sliderMinimum + (m - m_sliderMinimum) * t;
        } else {
            t = (d - m_midpointValue) / (m_valueMaximum - m_midpointValue);
            if (!(t == t))
                t = 0.0;
            position = m + (m_sliderMaximum - m) * t;
        }
    } else {
        double t = (d - m_valueMinimum) / (m_valueMaximum - m_valueMinimum);
        // A range whose minimum equals its maximum also divides 0 by 0, and the handle then stays
        // at the start.
        if (!(t == t))
            t = 0.0;
        t = std::max(0.0, std::min(1.0, t));
        position = m_sliderMinimum + (m_sliderMaximum - m_sliderMinimum) * t;
    }
    // Fractions are cut off, not rounded: 0.1234 on a range of 0..1 gives 123.4 and so position
    // 123.
    return toInt(std::trunc(position));
}

// The inverse of positionOfValue, at the resolution of whole positions. With value 10 at half of
// 0..100, position 250 gives 10 * 250 / 500 = 5 and position 750 gives 10 + 90 * 250 / 500 = 55.
double SliderControl::valueOfPosition(int position) const {
    const double span = m_sliderMaximum - m_sliderMinimum;
    double value;
    if (m_midpointPosition > 0.0) {
        // Truncated because the handle stops only on whole positions: wherever a lower segment
        // exists, the handle at h then shows exactly the midpoint value.
        const double h = std::trunc(m_sliderMinimum + span * m_midpointPosition);
        if (position <= h) {
            // A midpoint on the first position leaves no lower segment: that position is the minimum.
            value = h == m_sliderMinimum
                        ? m_valueMinimum
                        : m_valueMinimum + (m_midpointValue - m_valueMinimum) * (position - m_sliderMinimum) /
                                               (h - m_sliderMinimum);
        } else {
            value =
                m_midpointValue + (m_valueMaximum - m_midpointValue) * (position - h) / (m_sliderMaximum - h);
        }
    } else {
        // A single-position range has no travel to divide: it stands for the minimum.
        value = span == 0.0 ? m_valueMinimum
                            : m_valueMinimum +
                                  (m_valueMaximum - m_valueMinimum) * (position - m_sliderMinimum) / span;
    }
    if (!(value == value))
        value = m_valueMinimum;
    return value < m_valueMinimum ? m_valueMinimum : std::min(value, m_valueMaximum);
}

void SliderControl::showInEditBox(double value) {
    if (m_integer)
        m_editBox->setIntValue(toInt(roundHalfUp(value)));
    else
        m_editBox->setDoubleValue(value);
}

// Both widgets are blocked, so neither OnSliderValueChanged nor partialChange runs. The box
// receives the value itself and not the one read back from the handle, so it does not lose what
// the handle's steps cannot express.
void SliderControl::SetValue(double value) {
    {
        const QSignalBlocker block(m_slider);
        m_slider->setValue(positionOfValue(value));
    }
    const QSignalBlocker block(m_editBox);
    showInEditBox(value == value ? value : 0.0);
}

void SliderControl::SetValueWithKey(int key, QVariant value) {
    if (key != m_key)
        return;
    double v = 0.0;
    // An unreadable value is reported, and the control still goes on to show a number instead of
    // keeping the old one.
    if (!readPushedDouble(value, v))
        reportUnreadable(key, value);
    SetValue(v);
    if (m_lastUndoPosition == 65535)
        m_lastUndoPosition = m_slider->value();
}

// The QVariant holds an int in the integer form and a double otherwise, so receivers can rely on
// the type matching the form.
void SliderControl::EmitValueChanged(double value) {
    if (m_integer)
        emit ValueChanged(m_key, QVariant(toInt(roundHalfUp(value))));
    else
        emit ValueChanged(m_key, QVariant(value));
}

// Clearing the flag here stops SliderMouseUp from recording a second step for the same change. An
// override has to clear it too or call this one.
void SliderControl::EmitUndoStep() {
    m_changedSinceUndo = false;
    emit AddUndoStep();
}

void SliderControl::OnSliderValueChanged(int position) {
    // Writing the box text would otherwise trigger partialChange, which parses the text and could
    // push the handle off the position just chosen.
    const QSignalBlocker blockBox(m_editBox);
    const QSignalBlocker blockSlider(m_slider);
    m_editBox->setFocus(Qt::OtherFocusReason);
    const double value = valueOfPosition(position);
    m_changedSinceUndo = true;
    EmitValueChanged(value);
    showInEditBox(value);
    // With the focus in the box and its text selected, typing after a drag replaces the number at
    // once.
    m_editBox->selectAll();
}

// Lets the handle follow the text while it is being typed, without reporting a value. Text that is
// no number, such as a lone minus sign, counts as 0 and is then clamped: on a range of 10..50 the
// handle goes to 10.
void SliderControl::partialChange(const QString& text) {
    bool ok = false;
    const double v = text.trimmed().toDouble(&ok);
    const QSignalBlocker block(m_slider);
    m_slider->setValue(positionOfValue(ok ? v : 0.0));
}

void SliderControl::onSpinBoxChanged(int value) {
    onSpinBoxChanged(double(value));
}

void SliderControl::onSpinBoxChanged(double value) {
    // The box's own value is reported, not the handle's coarser one. It counts as a finished edit,
    // so its undo step follows at once without waiting for a mouse release.
    EmitValueChanged(value);
    EmitUndoStep();
    const QSignalBlocker block(m_slider);
    m_slider->setValue(positionOfValue(value));
}

void SliderControl::setToDefault() {
    if (ParameterRegistry::instance().definitions().contains(m_key)) {
        SetValueWithKey(m_key, parameterDefault(m_key));
        // SetValueWithKey is silent, so this call does the reporting and marks the change for the
        // next undo step.
        OnSliderValueChanged(m_slider->value());
        return;
    }
    const double fallback = m_fallbackDefault == m_fallbackDefault ? m_fallbackDefault : 0.0;
    m_slider->setValue(positionOfValue(fallback));
    // If the handle already stands at the default, setValue emits nothing; the direct call makes
    // sure that the reset is reported all the same.
    OnSliderValueChanged(m_slider->value());
}

void SliderControl::SliderMouseUp() {
    // Every gesture that moved the value is one undo step, however short the move: skipping
    // short ones would make a later undo jump over the value before them.
    const int position = m_slider->value();
    if (m_changedSinceUndo) {
        EmitUndoStep();
        m_lastUndoPosition = position;
    }
}

// Handles double clicks beside the slider, for example on the label. Those on the slider are
// consumed there and arrive through its doubleClicked signal.
void SliderControl::mouseDoubleClickEvent(QMouseEvent*) {
    setToDefault();
}

void SliderControl::wheelEvent(QWheelEvent* event) {
    event->ignore();
}

// --- The two plain forms ---

IntSliderControl::IntSliderControl(int key, const QString& label, const QString& tooltip, int minimum,
                                   int maximum, int labelWidth)
    : SliderControl(key, SliderSettings(label, tooltip, minimum, maximum, 0, 0, 1.0, true, labelWidth)) {}

// Midpoint arguments bend the scale; the shorter constructors pass 0 and stay linear. Both integer
// forms step by 1.
IntSliderControl::IntSliderControl(int key, const QString& label, const QString& tooltip, int minimum,
                                   int maximum, double midpointPosition, double midpointValue, int labelWidth)
    : SliderControl(key, SliderSettings(label, tooltip, minimum, maximum, midpointPosition, midpointValue,
                                        1.0, true, labelWidth)) {}

// This form steps the box by 0.01, while the longer one takes the step from the caller.
DoubleSliderControl::DoubleSliderControl(int key, const QString& label, const QString& tooltip,
                                         double minimum, double maximum, int labelWidth)
    : SliderControl(key, SliderSettings(label, tooltip, minimum, maximum, 0, 0, 0.01, false, labelWidth)) {}

DoubleSliderControl::DoubleSliderControl(int key, const QString& label, const QString& tooltip,
                                         double minimum, double maximum, double midpointPosition,
                                         double midpointValue, double step, int labelWidth)
    : SliderControl(key, SliderSettings(label, tooltip, minimum, maximum, midpointPosition, midpointValue,
                                        step, false, labelWidth)) {}

} // namespace lustrane
