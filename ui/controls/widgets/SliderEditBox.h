#pragma once

#include <QDoubleValidator>
#include <QLineEdit>

namespace lustrane {

// A QDoubleValidator that refuses at once any text whose number exceeds the top.
class DoubleMaxValidator : public QDoubleValidator {
    Q_OBJECT
public:
    DoubleMaxValidator(double bottom, double top, int decimals, QObject* parent)
        : QDoubleValidator(bottom, top, decimals, parent) {}
    State validate(QString& input, int& pos) const override;
};

// The number field of the sliders: an integer or a double with a range (the installed
// validator's), committed on focus loss or Return, stepped by the arrow and page keys.
class SliderEditBox : public QLineEdit {
    Q_OBJECT

public:
    explicit SliderEditBox(QWidget* parent = nullptr);
    ~SliderEditBox() override;

    void setIntRange(int min, int max);
    void setDoubleRange(double min, double max);
    void setIntValue(int v);
    void setDoubleValue(double v);
    void setDoubleStep(double s) {
        m_integerMode = false;
        m_doubleStep = s;
    }
    void setIntStep(int s) { m_intStep = s; }
    int intValue() const { return m_integerMode ? m_intValue : int(m_doubleValue); }
    double doubleValue() const { return m_doubleValue; }
    bool isIntegerMode() const { return m_integerMode; }
    void setIntegerMode(bool integer) { m_integerMode = integer; }
    // The validator's bottom and top.
    double rangeBottom() const;
    double rangeTop() const;

    // Commits the typed text: a number in range is stored and emitted when it changed,
    // anything else shows and emits the stored value again.
    void commitText();

    // Commits the box that has the keyboard focus, if it is one of these; the window calls
    // it before it acts on a shortcut (OK, undo), so a number still being typed counts.
    static void commitFocusedBox();

signals:
    void valueChanged(int v);
    void valueChanged(double v);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void keyReleaseEvent(QKeyEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;

private:
    static bool escapeUndoesTyping(QEvent* event);
    void restoreValue();
    void stepInt(int delta);
    void stepDouble(double delta);

    bool m_integerMode = true;
    int m_intValue = 0;
    double m_doubleValue = 0.0;
    double m_doubleStep = 0.1;
    int m_intStep = 1;
};

} // namespace lustrane
