#pragma once

#include <QIcon>
#include <QImage>
#include <QString>

namespace lustrane {

// The window's own pictures, drawn here: "left", "right", "up", "down" (pane arrows), "hand",
// "zoom", "inpreview", "split0" … "split4", "help", "tip", "warning", "error", "minus",
// "plus", "reset", "next", "previous", "selectall", "question", "more", "search", "clear".
// Normal and hover images;
// the tool icons also a checked one. An unknown name gives an empty icon.
QIcon drawnIcon(const QString& name);
QImage drawnPicture(const QString& name, int size, bool active = false);

} // namespace lustrane
