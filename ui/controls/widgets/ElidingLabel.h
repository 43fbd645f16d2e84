#pragma once

#include <QLabel>

namespace lustrane {

// A one-line label that shows its text cut with an ellipsis when its place is too narrow for
// it, instead of clipping letters off (which reads as a misspelling). text() stays whole.
class ElidingLabel : public QLabel {
    Q_OBJECT
public:
    using QLabel::QLabel;

    // What the label draws at its present width.
    QString shownText() const;

protected:
    void paintEvent(QPaintEvent* event) override;
};

} // namespace lustrane
