/*
 * Two widgets for choosing a colour: a plane that picks two components by pointer and a strip that
 * picks the remaining one. Shared helpers fix the order of the first and second component and turn
 * three values into a QColor. Pointer events go through pick, which stores the new values and
 * emits them, while colours and values set from outside drop the cached pixmap and repaint. For
 * the hue, the strip stores 0..255 but emits degrees, the unit the plane works in.
 */
#include "ui/controls/widgets/VTColorPickers.h"

#include <QImage>
#include <QMouseEvent>
#include <QPainter>
#include <qdrawutil.h>

#include <algorithm>
#include <cmath>

namespace lustrane {

namespace {
constexpr double kHueScale = 1.411764705882353; // 360 / 255

// Turns a strip position of 0..255 into whole degrees, rounded to the nearest: 128 gives 180.7 and
// so 181, and 255 gives 360, which hsv folds back to 0.
int hueOfStrip(int d) {
    return int(std::floor(double(float(d)) * kHueScale + 0.5));
}
} // namespace

// The Lab ids have no pair: the result is false and first and second stay as they were, so a
// caller that ignores the result keeps its previous pair.
bool nonDominantPair(DominantComponentId dominant, DominantComponentId& first, DominantComponentId& second) {
    switch (dominant) {
    case HSV_H:
        first = HSV_S, second = HSV_V;
        return true;
    case HSV_S:
        first = HSV_H, second = HSV_V;
        return true;
    case HSV_V:
        first = HSV_H, second = HSV_S;
        return true;
    case RGB_R:
        first = RGB_G, second = RGB_B;
        return true;
    case RGB_G:
        first = RGB_R, second = RGB_B;
        return true;
    case RGB_B:
        first = RGB_R, second = RGB_G;
        return true;
    default:
        return false;
    }
}

namespace {
// Dominant, first and second values of a colour by the dominant component.
bool componentsOf(DominantComponentId dominant, const QColor& c, int& d, int& f, int& s) {
    switch (dominant) {
    case HSV_H:
        d = c.hsvHue(), f = c.hsvSaturation(), s = c.value();
        return true;
    case HSV_S:
        d = c.hsvSaturation(), f = c.hsvHue(), s = c.value();
        return true;
    case HSV_V:
        d = c.value(), f = c.hsvHue(), s = c.hsvSaturation();
        return true;
    case RGB_R:
        d = c.red(), f = c.green(), s = c.blue();
        return true;
    case RGB_G:
        d = c.green(), f = c.red(), s = c.blue();
        return true;
    case RGB_B:
        d = c.blue(), f = c.red(), s = c.green();
        return true;
    default:
        return false;
    }
}

// QColor::setHsv wants a hue of -1 or 0..359; 360 is the same hue as 0.
QColor hsv(int h, int s, int v) {
    QColor c;
    c.setHsv(h < 0 ? -1 : h % 360, std::clamp(s, 0, 255), std::clamp(v, 0, 255));
    return c;
}

// x is the first component and y the second, in the order of nonDominantPair. The RGB cases clamp
// only d, so x and y must already lie in 0..255.
QColor planeColor(DominantComponentId dominant, int d, int x, int y) {
    switch (dominant) {
    case HSV_H:
        return hsv(d, x, y);
    case HSV_S:
        return hsv(x, d, y);
    case HSV_V:
        return hsv(x, y, d);
    case RGB_R:
        return QColor(std::clamp(d, 0, 255), x, y);
    case RGB_G:
        return QColor(x, std::clamp(d, 0, 255), y);
    case RGB_B:
        return QColor(x, y, std::clamp(d, 0, 255));
    default:
        return QColor(Qt::black);
    }
}

} // namespace

// --- VTColorPicker ---

VTColorPicker::VTColorPicker(QWidget* parent) : QFrame(parent) {
    setAttribute(Qt::WA_NoSystemBackground);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    nonDominantPair(m_dominantComponent, m_firstComponent, m_secondComponent);
}

QSize VTColorPicker::sizeHint() const {
    return QSize(260 + 2 * frameWidth(), 260 + 2 * frameWidth());
}

// Range of the first component across the width: 360 when that is the hue, otherwise 255. Without
// a pair, 0 pins x to 0 and leaves the marker at the top left.
int VTColorPicker::scaleK() const {
    switch (m_dominantComponent) {
    case HSV_H:
    case RGB_R:
    case RGB_G:
    case RGB_B:
        return 255;
    case HSV_S:
    case HSV_V:
        return 360;
    default:
        return 0;
    }
}

// The stored numbers still belong to the old component until setCurrentColor splits a colour by
// the new one; that call also drops the old gradient.
void VTColorPicker::setDominantColorComponent(DominantComponentId component) {
    m_dominantComponent = component;
    nonDominantPair(component, m_firstComponent, m_secondComponent);
    emit needCurrentColor();
}

void VTColorPicker::setDominantValue(int value) {
    m_dominantValue = value;
    dropCache();
    update();
}

// Emits nothing, so answering needCurrentColor with it starts no signal loop. A grey has an hsvHue
// of -1, which can become the first value.
void VTColorPicker::setCurrentColor(const QColor& color) {
    int d = 0, f = 0, s = 0;
    if (componentsOf(m_dominantComponent, color, d, f, s)) {
        m_dominantValue = d;
        m_firstValue = float(f);
        m_secondValue = float(s);
    }
    dropCache();
    update();
}

// Positions outside the contents are clamped, so a drag past the border sticks to the edge. At 260
// by 260 with a hue range of 360, pixel 130,130 gives 130 * 360 / 259 = 180 and 255 - 130 * 255 /
// 259 = 128.
void VTColorPicker::pick(const QPoint& position) {
    const QRect r = contentsRect();
    const int cw = r.width(), ch = r.height();
    const int px = std::clamp(position.x() - r.x(), 0, std::max(0, cw - 1));
    const int py = std::clamp(position.y() - r.y(), 0, std::max(0, ch - 1));
    const int k = scaleK();
    const int first = cw > 1 ? px * k / (cw - 1) : 0;
    const int second = ch > 1 ? 255 - py * 255 / (ch - 1) : 255;
    if (float(first) != m_firstValue || float(second) != m_secondValue) {
        m_firstValue = float(first);
        m_secondValue = float(second);
        update();
    }
    emit newNonDominantValues({m_firstComponent, m_firstValue}, {m_secondComponent, m_secondValue});
}

void VTColorPicker::mousePressEvent(QMouseEvent* event) {
    pick(event->pos());
}

void VTColorPicker::mouseMoveEvent(QMouseEvent* event) {
    pick(event->pos());
}

void VTColorPicker::resizeEvent(QResizeEvent* event) {
    QFrame::resizeEvent(event);
    dropCache();
    update();
}

void VTColorPicker::paintEvent(QPaintEvent* event) {
    QFrame::paintEvent(event);
    QPainter painter(this);
    drawFrame(&painter);
    const QRect r = contentsRect();
    const int cw = r.width(), ch = r.height();
    const QSize need(width() - 2 * frameWidth(), height() - 2 * frameWidth());
    if (m_cache.isNull() || m_cache.size() != need) {
        QImage image(need, QImage::Format_RGB32);
        const int k = scaleK();
        for (int i = 0; i < image.height(); ++i) {
            QRgb* row = reinterpret_cast<QRgb*>(image.scanLine(i));
            // Rows and columns use the same integer formulas as pick, so the pixel under the
            // pointer has the colour that pick reports there.
            const int y = ch > 1 ? 255 - 255 * i / (ch - 1) : 255;
            for (int j = 0; j < image.width(); ++j) {
                const int x = cw > 1 ? k * j / (cw - 1) : 0;
                row[j] = planeColor(m_dominantComponent, m_dominantValue, x, y).rgb() | 0xff000000u;
            }
        }
        m_cache = QPixmap::fromImage(image);
        ++m_builds;
    }
    painter.drawPixmap(r.topLeft(), m_cache);
    const int k = scaleK();
    int mx = r.x(), my = r.y();
    if (k > 0) {
        mx = r.x() + int(float(cw - 1) * m_firstValue / float(k));
        my = r.y() + int((255.0f - m_secondValue) * float(ch - 1) / 255.0f);
    }
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setBrush(Qt::NoBrush);
    painter.setPen(QPen(Qt::black, 1));
    painter.drawEllipse(QRect(mx - 7, my - 7, 14, 14));
    painter.setPen(QPen(Qt::white, 1));
    painter.drawEllipse(QRect(mx - 6, my - 6, 12, 12));
}

// --- VTColorLuminancePicker ---

VTColorLuminancePicker::VTColorLuminancePicker(QWidget* parent) : QWidget(parent) {
    nonDominantPair(m_dominantComponent, m_firstComponent, m_secondComponent);
}

// d is in strip units, 0..255, and only the hue case scales it to degrees. The RGB cases clamp the
// pair but not d, so callers must clamp it first.
QColor VTColorLuminancePicker::stripColor(int d) const {
    const int f = int(m_firstValue), s = int(m_secondValue);
    switch (m_dominantComponent) {
    case HSV_H:
        return hsv(hueOfStrip(d), f, s);
    case HSV_S:
        return hsv(f, d, s);
    case HSV_V:
        return hsv(f, s, d);
    case RGB_R:
        return QColor(d, std::clamp(f, 0, 255), std::clamp(s, 0, 255));
    case RGB_G:
        return QColor(std::clamp(f, 0, 255), d, std::clamp(s, 0, 255));
    case RGB_B:
        return QColor(std::clamp(f, 0, 255), std::clamp(s, 0, 255), d);
    default:
        return QColor();
    }
}

void VTColorLuminancePicker::setDominantColorComponent(DominantComponentId component) {
    m_dominantComponent = component;
    nonDominantPair(component, m_firstComponent, m_secondComponent);
    emit needCurrentColor();
    dropCache();
    update();
}

// Takes strip units even for the hue, unlike the degrees that pick emits: 180 here means a hue of
// 254.
void VTColorLuminancePicker::setDominantValue(int value) {
    if (value == m_dominantValue)
        return;
    m_dominantValue = std::clamp(value, 0, 255);
    dropCache();
    update();
}

// The pair must arrive in nonDominantPair order, because stripColor chooses by the dominant
// component and ignores the stored ids. The colour goes out last, once it can be built from the
// new pair.
void VTColorLuminancePicker::setNonDominantComponentValues(VTColorComponentValue first,
                                                           VTColorComponentValue second) {
    m_firstComponent = first.component;
    m_firstValue = first.value;
    m_secondComponent = second.component;
    m_secondValue = second.value;
    dropCache();
    update();
    emit newColor(stripColor(m_dominantValue));
}

void VTColorLuminancePicker::setCurrentColor(const QColor& color) {
    int d = 0, f = 0, s = 0;
    if (componentsOf(m_dominantComponent, color, d, f, s)) {
        // The strip needs the hue as 0..255: 180 degrees is a hueF of 0.5 and gives 128. A grey
        // reports -1, which the clamp turns into 0.
        if (m_dominantComponent == HSV_H)
            d = std::clamp(int(std::floor(color.hueF() * 255.0 + 0.5)), 0, 255);
        m_dominantValue = d;
        m_firstValue = float(f);
        m_secondValue = float(s);
    }
    dropCache();
    update();
}

// The scale starts at y = 6, hence 1530 = 255 * 6. At a height of 268 the span is 255, so y = 6
// gives 255 and y = 261 gives 0. Only the top is capped; lower rows go negative and callers clamp
// them.
int VTColorLuminancePicker::valueOfRow(int y) const {
    const int span = std::max(1, height() - 13);
    return std::min(255, 255 - (255 * y - 1530) / span);
}

void VTColorLuminancePicker::pick(int y) {
    const int c = valueOfRow(y);
    if (c != m_dominantValue) {
        m_dominantValue = std::clamp(c, 0, 255);
        dropCache();
        update();
    }
    emit newDominantValue(m_dominantComponent == HSV_H ? hueOfStrip(m_dominantValue) : m_dominantValue);
    emit newColor(stripColor(m_dominantValue));
}

void VTColorLuminancePicker::mousePressEvent(QMouseEvent* event) {
    pick(event->pos().y());
}

void VTColorLuminancePicker::mouseMoveEvent(QMouseEvent* event) {
    pick(event->pos().y());
}

void VTColorLuminancePicker::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    const int w = width(), h = height();
    const QSize need(std::max(1, w - 11), std::max(1, h - 10));
    if (m_cache.isNull() || m_cache.size() != need) {
        QImage image(need, QImage::Format_RGB32);
        const bool known = m_dominantComponent >= HSV_H && m_dominantComponent <= RGB_B;
        for (int i = 0; i < image.height(); ++i) {
            const int c = std::clamp(valueOfRow(i), 0, 255);
            // The hue strip shows pure hues at full saturation and value, so it stays readable for
            // a grey or dark pair; the emitted colour still uses that pair.
            QColor color = !known                         ? QColor(Qt::black)
                           : m_dominantComponent == HSV_H ? hsv(hueOfStrip(c), 255, 255)
                                                          : stripColor(c);
            const QRgb rgb = color.rgb() | 0xff000000u;
            QRgb* row = reinterpret_cast<QRgb*>(image.scanLine(i));
            std::fill(row, row + image.width(), rgb);
        }
        m_cache = QPixmap::fromImage(image);
    }
    painter.drawPixmap(1, 6, m_cache);
    qDrawShadePanel(&painter, QRect(0, 4, w - 9, h - 8), palette(), true, 1, nullptr);
    // Inverse of valueOfRow: at a height of 268, value 128 gives e = 127 and the tip at y = 133,
    // which reads back as 128.
    const int e = (255 - m_dominantValue) * (h - 13) / 255;
    const QPoint arrow[3] = {QPoint(w - 9, e + 6), QPoint(w - 2, e + 13), QPoint(w - 2, e - 1)};
    painter.setPen(palette().color(QPalette::WindowText));
    painter.setBrush(Qt::white);
    painter.drawPolygon(arrow, 3);
}

} // namespace lustrane
