/*
 * Paints the label's text shortened with an ellipsis to the current content width, recomputed at
 * each paint, so the stored text stays complete.
 */
#include "ui/controls/widgets/ElidingLabel.h"

#include <QPainter>
#include <QStyle>

namespace lustrane {

QString ElidingLabel::shownText() const {
    return fontMetrics().elidedText(text(), Qt::ElideRight, contentsRect().width());
}

void ElidingLabel::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    style()->drawItemText(&painter, contentsRect(), int(alignment()), palette(), isEnabled(), shownText(),
                          foregroundRole());
}

} // namespace lustrane
