#pragma once

#include <QBrush>
#include <QString>

namespace lustrane {

// "selector { font-size:Npt; extra}", the pixel size written in points at 0.75
// points a pixel in its shortest decimal form.
QString fontSizeStyleSheet(const QString& selector, int pixelSize, const QString& extra = QString());

// The brush that shows transparency, as "Preview Matte" in the settings group
// "FilterDialog" chooses it: 0 checkerboard, 1 black, 2 gray, 3 white, 4 the
// custom matte colour. Any other value leaves brush as it was.
void transparencyBackgroundBrush(QBrush& brush);

} // namespace lustrane
