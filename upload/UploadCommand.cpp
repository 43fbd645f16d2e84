/*
 * Checks that an upload can start and then runs the dialog modally, returning once it is closed.
 * The service is checked before the selection, so a missing setup is reported even when no image
 * is selected.
 */
#include "upload/UploadCommand.h"

#include "filter/ProductNames.h"
#include "upload/ToFlickrDialog.h"

#include <QMessageBox>

namespace lustrane {

void runUploadCommand(QWidget* parent, const QList<int>& imageIds) {
    const QString title = ProductNames::messageBoxTitle() +
                          QCoreApplication::translate("ToFlickrDialog", ": Upload to Flickr");
    const FlickrService service = FlickrService::fromSettings();
    // An empty text means the service is ready to use.
    const QString problem = service.problem();
    if (!problem.isEmpty()) {
        QMessageBox::information(parent, title, problem, QMessageBox::Ok);
        return;
    }
    if (imageIds.isEmpty()) {
        QMessageBox::information(
            parent, title,
            QCoreApplication::translate("ToFlickrDialog", "Select the images to upload first."),
            QMessageBox::Ok);
        return;
    }
    UploadEnvironment environment;
    environment.service = service;
    // The dialog lives on the stack, so its state ends with this call.
    ToFlickrDialog dialog(parent, imageIds, environment);
    dialog.exec();
}

} // namespace lustrane
