#pragma once

#include <QList>

class QWidget;

namespace lustrane {

// The window's upload command: says what is missing when the service is not set
// up (and sends nothing), otherwise runs the upload dialog for the images.
void runUploadCommand(QWidget* parent, const QList<int>& imageIds);

} // namespace lustrane
