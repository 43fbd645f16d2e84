/*
 * Paints the window's small pictures in code. drawnIcon checks a name against its list and asks
 * drawnPicture for grey and blue versions at two sizes; drawnPicture clears a square image and
 * passes a painter to drawPicture, which sets pen and brush and picks the shape by name.
 * Coordinates are fractions of the size, so the shapes keep their proportions. The helpers change
 * the painter without restoring it, which works because each painter draws one picture. A new name
 * needs both a branch in drawPicture and an entry in drawnIcon's list.
 */
#include "ui/window/WindowIcons.h"

#include <QPainter>
#include <QPainterPath>
#include <QPixmap>
#include <QPolygonF>

namespace lustrane {

namespace {

// The head points right at angle 0. Angles turn clockwise because y runs downward, so 90 points
// down and -90 up. The origin stays moved and turned afterwards, which would shift anything drawn
// next.
void arrow(QPainter& p, int size, double angle) {
    p.translate(size / 2.0, size / 2.0);
    p.rotate(angle);
    const double s = size * 0.3;
    p.drawPolygon(QPolygonF({QPointF(-s * 0.6, -s), QPointF(s * 0.7, 0), QPointF(-s * 0.6, s)}));
}

void magnifier(QPainter& p, int size) {
    p.setBrush(Qt::NoBrush);
    p.drawEllipse(QRectF(size * 0.15, size * 0.15, size * 0.5, size * 0.5));
    QPen pen = p.pen();
    // The pen is widened only after the lens is drawn: at size 24 the lens line is 2 wide and the
    // handle 2.88. The handle starts where the lens's rim crosses the diagonal, at about 0.58.
    pen.setWidthF(size * 0.12);
    p.setPen(pen);
    p.drawLine(QPointF(size * 0.58, size * 0.58), QPointF(size * 0.88, size * 0.88));
}

void hand(QPainter& p, int size) {
    p.setBrush(Qt::NoBrush);
    QPainterPath palm;
    palm.addRoundedRect(QRectF(size * 0.25, size * 0.45, size * 0.5, size * 0.4), size * 0.12, size * 0.12);
    p.drawPath(palm);
    for (int i = 0; i < 4; ++i) {
        const double x = size * (0.3 + i * 0.13);
        // The two outer fingers are shorter by 0.08: at size 100 their tops lie at 28 instead of
        // 20.
        p.drawLine(QPointF(x, size * 0.45), QPointF(x, size * (0.2 + (i == 0 || i == 3 ? 0.08 : 0))));
    }
}

void adjustmentTool(QPainter& p, int size, const QColor& ink) {
    p.setBrush(Qt::NoBrush);
    p.drawEllipse(QRectF(size * 0.2, size * 0.2, size * 0.6, size * 0.6));
    p.setBrush(ink);
    p.drawEllipse(QRectF(size * 0.42, size * 0.42, size * 0.16, size * 0.16));
    p.drawLine(QPointF(size * 0.5, size * 0.05), QPointF(size * 0.5, size * 0.25));
    p.drawLine(QPointF(size * 0.75, size * 0.5), QPointF(size * 0.95, size * 0.5));
}

// The before/after split: the half that shows the result is filled.
void splitMode(QPainter& p, int size, const QColor& ink, int mode) {
    const QRectF box(size * 0.12, size * 0.2, size * 0.76, size * 0.6);
    p.setBrush(Qt::NoBrush);
    p.drawRect(box);
    p.setBrush(ink);
    // Mode 1 fills the top half, 2 the right, 3 the bottom and 4 the left; any other mode, such as
    // 0, leaves the bare outline. At size 100 the box runs from 20 down to 80, so mode 3 fills 50
    // to 80.
    if (mode == 1 || mode == 3) {
        const QRectF half(box.left(), mode == 1 ? box.top() : box.center().y(), box.width(),
                          box.height() / 2);
        p.drawRect(half);
    } else if (mode == 2 || mode == 4) {
        const QRectF half(mode == 4 ? box.left() : box.center().x(), box.top(), box.width() / 2,
                          box.height());
        p.drawRect(half);
    }
}

void bigLetter(QPainter& p, const QRectF& box, int size, const QString& letter) {
    QFont font;
    // A size in pixels ties the letter to the picture and not to the screen's resolution; the
    // fraction is cut off, so 16 gives 9 and 24 gives 14.
    font.setPixelSize(int(size * 0.6));
    font.setBold(true);
    p.setFont(font);
    p.drawText(box, Qt::AlignCenter, letter);
}

void questionMark(QPainter& p, int size) {
    p.setBrush(Qt::NoBrush);
    p.drawEllipse(QRectF(size * 0.1, size * 0.1, size * 0.8, size * 0.8));
    bigLetter(p, QRectF(0, 0, size, size), size, QStringLiteral("?"));
}

// The sign of a notice: a blue "i" for a tip, an amber triangle for a warning, a red disc for an error.
void noticeSign(QPainter& p, int size, const QString& name) {
    const QColor fill = name == QLatin1String("tip")       ? QColor(60, 120, 200)
                        : name == QLatin1String("warning") ? QColor(220, 160, 30)
                                                           : QColor(200, 50, 40);
    p.setPen(Qt::NoPen);
    p.setBrush(fill);
    if (name == QLatin1String("warning"))
        p.drawPolygon(QPolygonF({QPointF(size * 0.5, size * 0.05), QPointF(size * 0.95, size * 0.92),
                                 QPointF(size * 0.05, size * 0.92)}));
    else
        p.drawEllipse(QRectF(size * 0.05, size * 0.05, size * 0.9, size * 0.9));
    // Text is drawn with the pen, which was switched off above to keep the shape free of an
    // outline.
    p.setPen(Qt::white);
    bigLetter(p, QRectF(0, size * 0.05, size, size), size,
              name == QLatin1String("tip") ? QStringLiteral("i") : QStringLiteral("!"));
}

void resetArrow(QPainter& p, int size, const QColor& ink) {
    p.setBrush(Qt::NoBrush);
    // Qt counts arc angles in sixteenths of a degree, counterclockwise from three o'clock: this
    // arc starts at the top and runs 270 degrees round by the left, leaving the upper right
    // quarter open. The head sits at its start and points into the gap.
    p.drawArc(QRectF(size * 0.2, size * 0.2, size * 0.6, size * 0.6), 90 * 16, 270 * 16);
    p.setBrush(ink);
    p.drawPolygon(QPolygonF({QPointF(size * 0.5, size * 0.08), QPointF(size * 0.68, size * 0.2),
                             QPointF(size * 0.5, size * 0.32)}));
}

void drawPicture(QPainter& p, const QString& name, int size, const QColor& ink) {
    p.setRenderHint(QPainter::Antialiasing);
    // The line never gets thinner than 1.5: size 16 would give 1.33 and is raised, size 24 gives
    // 2.
    QPen pen(ink, qMax(1.5, size / 12.0), Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
    p.setPen(pen);
    p.setBrush(ink);
    if (name == QLatin1String("right") || name == QLatin1String("next"))
        arrow(p, size, 0);
    else if (name == QLatin1String("left") || name == QLatin1String("previous"))
        arrow(p, size, 180);
    else if (name == QLatin1String("up"))
        arrow(p, size, -90);
    else if (name == QLatin1String("down"))
        arrow(p, size, 90);
    else if (name == QLatin1String("hand"))
        hand(p, size);
    else if (name == QLatin1String("zoom"))
        magnifier(p, size);
    else if (name == QLatin1String("inpreview"))
        adjustmentTool(p, size, ink);
    else if (name.startsWith(QLatin1String("split")))
        splitMode(p, size, ink, name.mid(5).toInt());
    else if (name == QLatin1String("help") || name == QLatin1String("question"))
        questionMark(p, size);
    else if (name == QLatin1String("tip") || name == QLatin1String("warning") ||
             name == QLatin1String("error"))
        noticeSign(p, size, name);
    else if (name == QLatin1String("minus") || name == QLatin1String("plus")) {
        p.drawLine(QPointF(size * 0.2, size * 0.5), QPointF(size * 0.8, size * 0.5));
        if (name == QLatin1String("plus"))
            p.drawLine(QPointF(size * 0.5, size * 0.2), QPointF(size * 0.5, size * 0.8));
    } else if (name == QLatin1String("reset")) {
        resetArrow(p, size, ink);
    } else if (name == QLatin1String("more")) {
        for (int i = 0; i < 3; ++i)
            p.drawEllipse(QPointF(size * (0.25 + i * 0.25), size * 0.5), size * 0.07, size * 0.07);
    } else if (name == QLatin1String("search")) {
        magnifier(p, size);
    } else if (name == QLatin1String("clear")) {
        p.drawLine(QPointF(size * 0.25, size * 0.25), QPointF(size * 0.75, size * 0.75));
        p.drawLine(QPointF(size * 0.75, size * 0.25), QPointF(size * 0.25, size * 0.75));
    } else if (name == QLatin1String("selectall")) {
        p.setBrush(Qt::NoBrush);
        p.drawRect(QRectF(size * 0.15, size * 0.15, size * 0.45, size * 0.45));
        p.drawRect(QRectF(size * 0.4, size * 0.4, size * 0.45, size * 0.45));
    }
}

} // namespace

QImage drawnPicture(const QString& name, int size, bool active) {
    QImage image(size, size, QImage::Format_ARGB32_Premultiplied);
    // A new QImage holds undefined pixels, so it must be cleared before painting.
    image.fill(Qt::transparent);
    QPainter p(&image);
    drawPicture(p, name, size, active ? QColor(30, 110, 210) : QColor(70, 70, 70));
    return image;
}

QIcon drawnIcon(const QString& name) {
    static const QStringList known = {
        "left",   "right",  "up",       "down",      "hand",     "zoom",    "inpreview", "split0", "split1",
        "split2", "split3", "split4",   "help",      "tip",      "warning", "error",     "minus",  "plus",
        "reset",  "next",   "previous", "selectall", "question", "more",    "search",    "clear"};
    // drawPicture accepts any name that begins with "split", so it is this list that turns down a
    // name such as "split5".
    if (!known.contains(name))
        return QIcon();
    QIcon icon;
    for (int size : {16, 24}) {
        icon.addPixmap(QPixmap::fromImage(drawnPicture(name, size, false)), QIcon::Normal, QIcon::Off);
        icon.addPixmap(QPixmap::fromImage(drawnPicture(name, size, true)), QIcon::Active, QIcon::Off);
        // The checked state reuses the hover picture. A notice sign looks the same in all three
        // states, since noticeSign has colours of its own.
        icon.addPixmap(QPixmap::fromImage(drawnPicture(name, size, true)), QIcon::Normal, QIcon::On);
    }
    return icon;
}

} // namespace lustrane
