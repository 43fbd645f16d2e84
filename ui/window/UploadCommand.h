#pragma once

#include <QList>

#include <functional>

class QWidget;

namespace lustrane {

// The photo upload lives in a later folder: the program installs the command that
// opens its dialog for a list of image ids. Until then the window offers no upload.
using UploadCommand = std::function<void(QWidget* parent, const QList<int>& imageIds)>;
void setUploadCommand(UploadCommand command);
const UploadCommand& uploadCommand();

} // namespace lustrane
