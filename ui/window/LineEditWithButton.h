#pragma once

#include <QLineEdit>

class QToolButton;

namespace lustrane {

// A search field with its button inside the right edge: a magnifier while empty, a
// clear button once there is text.
class LineEditWithButton : public QLineEdit {
    Q_OBJECT
public:
    explicit LineEditWithButton(QWidget* parent = nullptr);

    QToolButton* button() const { return m_button; }
    // Whether the button shows the clear picture (else the magnifier).
    bool showsClear() const { return m_showsClear; }

protected:
    void resizeEvent(QResizeEvent* event) override;

private slots:
    void updateCloseButton(const QString& text);

private:
    QToolButton* m_button;
    bool m_showsClear = false;
};

} // namespace lustrane
