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

signals:
    // Return or Enter: the search is done (the field's tree takes the keys next).
    void searchDone();

protected:
    bool event(QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private slots:
    void updateCloseButton(const QString& text);

private:
    QToolButton* m_button;
    bool m_showsClear = false;
};

} // namespace lustrane
