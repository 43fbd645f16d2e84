/*
 * Builds a font-size style rule and the brush painted behind transparent pictures. The brush is
 * made from the settings at every call, so a changed preference shows at the next one. Its stored
 * colours pass through colorSetting, which converts them to RGB when they are in another colour
 * space.
 */
#include "ui/common/StyleHelpers.h"

#include "filter/values/ColorConversion.h"
#include "filter/values/VTColorText.h"

#include <QColor>
#include <QImage>
#include <QPainter>
#include <QSettings>

namespace lustrane {

namespace {

// A stored colour over the default light grey, in RGB; components are held to 0..255.
QColor colorSetting(const QSettings& settings, const char* key, const char* fallback) {
    VTColor color;
    colorFromString(color, settings.value(QLatin1String(key), QLatin1String(fallback)).toString());
    if (color.space != VTColor::RGB) {
        std::uint16_t rgb[4] = {0, 0, 0, 0};
        convertColor(color.space, color.components, VTColor::RGB, rgb);
        color = VTColor(VTColor::RGB, rgb[0], rgb[1], rgb[2], 0);
    }
    // QColor becomes invalid when a component lies outside 0..255.
    return QColor(qBound(0, colorComponent(color, 0), 255), qBound(0, colorComponent(color, 1), 255),
                  qBound(0, colorComponent(color, 2), 255));
}

// The dialog offers squares of 2 to 30 pixels; a store edited by other means may hold
// anything, and the tile is made at every paint.
constexpr int kLargestSquare = 256;

} // namespace

// 16 pixels become 12pt and 13 pixels become 9.75pt. The three-argument arg fills all places in
// one pass, so a % inside extra is left as it is.
QString fontSizeStyleSheet(const QString& selector, int pixelSize, const QString& extra) {
    return QStringLiteral("%1 { font-size:%2pt; %3}")
        .arg(selector, QString::number(pixelSize * 0.75, 'g', 15), extra);
}

void transparencyBackgroundBrush(QBrush& brush) {
    QSettings settings;
    settings.beginGroup(QStringLiteral("FilterDialog"));
    switch (settings.value(QStringLiteral("Preview Matte"), 0).toInt()) {
    case 0: {
        // At least 1, as an image of size 0 cannot be painted on; at most 256, which makes a tile
        // of 512 by 512.
        const int c = qBound(1, settings.value(QStringLiteral("Preview Checkerboard Size"), 8).toInt(), kLargestSquare);
        QImage tile(2 * c, 2 * c, QImage::Format_RGB32);
        tile.fill(colorSetting(settings, "Preview Checkerboard Color 1", "RGB: 204 204 204 "));
        const QColor second = colorSetting(settings, "Preview Checkerboard Color 2", "RGB: 255 255 255 ");
        QPainter p(&tile);
        p.fillRect(c, 0, c, c, second);
        p.fillRect(0, c, c, c, second);
        // The painter has to let go of the image before the brush takes it.
        p.end();
        brush = QBrush(tile);
        break;
    }
    case 1:
        brush = QBrush(Qt::black);
        break;
    case 2:
        brush = QBrush(Qt::gray);
        break;
    case 3:
        brush = QBrush(Qt::white);
        break;
    case 4:
        brush = QBrush(colorSetting(settings, "Custom Matte Color", "RGB: 0 255 255 "));
        break;
    default:
        break;
    }
}

} // namespace lustrane
