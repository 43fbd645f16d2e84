#include "ui/window/FilterWindow.h"
#include "ui/window/UploadCommand.h"

#include "render/IHostAdapter.h"
#include "ui/preview/MultipleThumbnailsWidget.h"

#include <QAction>
#include <QApplication>
#include <QMenu>
#include <QPainter>
#include <QToolBar>

#include <utility>

// The window's photo-upload command: a tool-bar button in the plain window, an entry
// of the help menu in every window, both opening the upload dialog for the batch.
namespace lustrane {

namespace {

UploadCommand& installedCommand() {
    static UploadCommand command;
    return command;
}

QPixmap uploadPicture(bool active) {
    QPixmap picture(24, 24);
    picture.fill(Qt::transparent);
    QPainter painter(&picture);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(active ? QColor(0, 99, 220) : QColor(110, 110, 110));
    painter.drawEllipse(QRectF(1.5, 6.5, 10, 10));
    painter.setBrush(active ? QColor(255, 0, 132) : QColor(160, 160, 160));
    painter.drawEllipse(QRectF(12.5, 6.5, 10, 10));
    return picture;
}

} // namespace

void setUploadCommand(UploadCommand command) {
    installedCommand() = std::move(command);
}

const UploadCommand& uploadCommand() {
    return installedCommand();
}

bool FilterWindow::HasUploadButton() const {
    // The product's window, a subclass, keeps its tool bar without it.
    return metaObject() == &FilterWindow::staticMetaObject;
}

void FilterWindow::AddUploadCommand(QToolBar* bar, QMenu* menu) {
    if (!uploadCommand())
        return;
    if (bar && HasUploadButton()) {
        auto* button = new QToolButton;
        button->setObjectName(QStringLiteral("uploadToolButton"));
        QIcon icon(uploadPicture(false));
        icon.addPixmap(uploadPicture(true), QIcon::Active);
        button->setIcon(icon);
        button->setIconSize(QSize(24, 24));
        button->setFocusPolicy(Qt::NoFocus);
        button->setToolTip(tr("Upload the image to Flickr with the current setting applied"));
        connect(button, &QToolButton::clicked, this, &FilterWindow::OnToFlickrClicked);
        bar->addWidget(button);
        bar->addSeparator();
    }
    if (menu) {
        auto* action = new QAction(tr("Upload to Flickr..."), menu);
        action->setObjectName(QStringLiteral("uploadAction"));
        action->setToolTip(tr("Upload the image to Flickr with the current setting applied"));
        connect(action, &QAction::triggered, this, &FilterWindow::OnToFlickrClicked);
        menu->addSeparator();
        menu->addAction(action);
    }
}

void FilterWindow::OnToFlickrClicked(bool) {
    if (!uploadCommand() || !m_host)
        return;
    const QList<int> ids =
        m_host->isBatchCapable() && m_strip ? m_strip->SelectedFileIndices() : m_host->imageIDs();
    // From the help menu the active window is the closing menu itself: use the window then.
    QWidget* parent = QApplication::activeWindow();
    if (!parent || parent->windowType() == Qt::Popup)
        parent = this;
    uploadCommand()(parent, ids);
}

} // namespace lustrane
