/*
 * Signs the user in through a chain of requests, each started by the answer to the one before.
 * Authenticate() checks a stored token or, without one, asks for a frob; getFrobDone() sends the
 * user to the browser and trades the frob for a token. getTokenDone() stores that token and goes
 * back to Authenticate(), so a new token passes the same check as an old one before uploading is
 * enabled. The steps are linked by the request ids kept in the dialog, which requestFinished()
 * compares with each reply.
 */
#include "upload/BrowserOpener.h"
#include "upload/QtFlickr.h"
#include "upload/ToFlickrDialog.h"
#include "upload/TokenStore.h"

#include <QCoreApplication>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QSettings>
#include <QTimer>

// Signing in: the stored token's check, the browser authorisation by frob and
// token, Change user, and the routing of every reply of the client.
namespace lustrane {

namespace {

// A missing element reads as an empty string, so callers cannot tell it from an element without
// text.
QString textOf(const QtfResponse& data, const QString& name) {
    const auto it = data.tags.constFind(name);
    return it == data.tags.cend() ? QString() : it.value().value;
}

QString attributeOf(const QtfResponse& data, const QString& name, const QString& attribute) {
    const auto it = data.tags.constFind(name);
    return it == data.tags.cend() ? QString() : it.value().attrs.value(attribute);
}

QtfMethodCall call(const char* method) {
    return QtfMethodCall{QLatin1String(method), {}};
}

// Over the dialog, or over the window it belongs to while it is not shown yet,
// rather than wherever the window system puts a box without a shown parent.
void placeOver(QMessageBox& box, const QWidget& dialog) {
    const QWidget* over = dialog.isVisible() ? &dialog : dialog.parentWidget();
    if (!over || !over->isVisible())
        return;
    // The box needs its final size before it can be centred: with the window's centre at 500, 400
    // and a box of 300 by 100, its corner goes to 350, 350.
    box.adjustSize();
    box.move(over->frameGeometry().center() - QPoint(box.width() / 2, box.height() / 2));
}

} // namespace

// The token store decides the branch, so callers steer this method by writing or removing the
// token first. The map passed with each request names the elements wanted from the reply, with an
// attribute name where an attribute is needed.
void ToFlickrDialog::Authenticate() {
    const QString token = m_tokens->read();
    storeNoteLabel->setVisible(!m_tokens->persistent());
    if (!token.isEmpty()) {
        flickr->setToken(token);
        checkTokenRequestId =
            flickr->getRequest(call("flickr.auth.checkToken"), {{QStringLiteral("perms"), QString()}});
    } else {
        getFrobRequestId =
            flickr->getRequest(call("flickr.auth.getFrob"), {{QStringLiteral("frob"), QString()}});
    }
}

// The token must go before Authenticate() runs: the empty store is what sends it down the frob
// branch. A failed check that the user wants to retry also comes through here.
void ToFlickrDialog::ChangeUser() {
    m_tokens->remove();
    QSettings settings;
    settings.beginGroup(QStringLiteral("Flickr"));
    settings.remove(QStringLiteral("username"));
    Authenticate();
}

// The first line is padded so that the box is as wide as the service's own text needs.
void ToFlickrDialog::showFlickrError(const QString& firstLine, int padding, const QString& message) {
    QMessageBox::critical(this, tr("Error in Flickr Upload"),
                          firstLine + QString(padding, QLatin1Char(' ')) +
                              tr("Error from Flickr : %1.\n Please try again and contact support if the "
                                 "problem persists.\n")
                                  .arg(message),
                          QMessageBox::Ok);
}

void ToFlickrDialog::getFrobDone(const QtfError& err, const QtfResponse& data) {
    if (err.code != 0) {
        showFlickrError(tr("There has been an error connecting to the Flickr servers."), 66, err.message);
        reject();
        return;
    }
    const QString frob = textOf(data, QStringLiteral("frob"));
    // Asks for the same permission that checkTokenDone() later looks for.
    const QUrl address = flickr->authorizationUrl(frob, QStringLiteral("write"));
    const bool opened = openInBrowser(address);
    // The browser step's box has no title of its own.
    QMessageBox box(QMessageBox::NoIcon, QString(),
                    opened ? tr("Press Ok button when you have completed authorization through web browser")
                           : tr("No web browser could be opened. Open this address in one, complete the "
                                "authorization there, then press Ok:"),
                    QMessageBox::Ok, this);
    box.setObjectName(QStringLiteral("browserStepBox"));
    if (!opened) {
        // Without a browser the full address is shown as selectable text, so the user can copy it.
        box.setInformativeText(address.toString(QUrl::FullyEncoded));
        box.setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    }
    placeOver(box, *this);
    // exec() waits here while the user is in the browser. The frob sent afterwards has to be the
    // one in the address they approved.
    if (box.exec() == QMessageBox::Ok)
        getTokenRequestId = flickr->getRequest(
            QtfMethodCall{QStringLiteral("flickr.auth.getToken"), {{QStringLiteral("frob"), frob}}},
            {{QStringLiteral("token"), QString()}, {QStringLiteral("user"), QStringLiteral("username")}});
}

void ToFlickrDialog::getTokenDone(const QtfError& err, const QtfResponse& data) {
    if (err.code != 0) {
        showFlickrError(tr("There has been an error authenticating to the Flickr servers."), 67, err.message);
        reject();
        return;
    }
    const QString token = textOf(data, QStringLiteral("token"));
    const QString user = attributeOf(data, QStringLiteral("user"), QStringLiteral("username"));
    flickr->setToken(token);
    {
        QSettings settings;
        settings.beginGroup(QStringLiteral("Flickr"));
        // Stored before the check is queued, because checkTokenDone() fills the greeting from this
        // setting.
        settings.setValue(QStringLiteral("username"), user);
    }
    m_tokens->write(token);
    storeNoteLabel->setVisible(!m_tokens->persistent());
    userLabel->setText(user);
    // Authenticate() reads the token back from the store and has the service check it, after this
    // reply has been dealt with.
    QTimer::singleShot(0, this, &ToFlickrDialog::Authenticate);
}

// Accepts the token only when the granted permission contains "write". A reply with "read", or
// with no perms element at all, ends in the message about missing authorisation.
void ToFlickrDialog::checkTokenDone(const QtfError& err, const QtfResponse& data) {
    QString failure;
    if (err.code != 0)
        failure = err.message;
    else if (!textOf(data, QStringLiteral("perms")).contains(QLatin1String("write")))
        failure = tr("Not authorized to write.");
    if (!failure.isEmpty()) {
        const auto answer = QMessageBox::information(
            this, QCoreApplication::applicationName(),
            tr("Failed to authenticate with Flickr.\n\n Message From Flickr: %1\nDo you want to try again?")
                .arg(failure),
            QMessageBox::Yes | QMessageBox::No);
        // Both answers are queued, so this reply's handler returns before the sign-in restarts or
        // the dialog is rejected.
        if (answer == QMessageBox::Yes)
            QTimer::singleShot(0, this, &ToFlickrDialog::ChangeUser);
        else
            QTimer::singleShot(0, this, &QDialog::reject);
        return;
    }
    flickr->setToken(m_tokens->read());
    {
        QSettings settings;
        settings.beginGroup(QStringLiteral("Flickr"));
        userLabel->setText(settings.value(QStringLiteral("username")).toString());
    }
    uploadButton->setEnabled(true);
    // Takes the default over from Cancel, so Enter now starts the upload.
    uploadButton->setDefault(true);
    photoSetListRequestId = flickr->getRequest(
        call("flickr.photosets.getList"),
        {{QStringLiteral("photoset"), QStringLiteral("id")}, {QStringLiteral("title"), QString()}});
    // Sent without waiting for the photo sets: the two replies may come in either order, since
    // each is known by its id.
    RequestGroupList();
}

// Hands a reply to the step whose stored id it carries. An id that a newer request has overwritten
// matches nothing, so the late reply is dropped: after a second check is sent, the first one's
// answer has no effect.
void ToFlickrDialog::requestFinished(int reqId, QtfResponse data, QtfError err, void*) {
    // The id fields start at 0 or -2, so an id that is not positive could match a request that was
    // never sent.
    if (reqId <= 0)
        return;
    if (reqId == uploadRequestId) {
        uploadDone(err, data);
    } else if (reqId == createPhotoSetRequestId) {
        // Counted down before the handlers run, so that they see only the requests still open and
        // may add new ones.
        --organizingInFlight;
        createPhotoSetDone(err, data);
        photoSetStep();
    } else if (reqId == addPhotoRequestId) {
        --organizingInFlight;
        photoSetStep();
    } else if (reqId == getFrobRequestId) {
        getFrobDone(err, data);
    } else if (reqId == getTokenRequestId) {
        getTokenDone(err, data);
    } else if (reqId == checkTokenRequestId) {
        checkTokenDone(err, data);
    } else if (reqId == photoSetListRequestId) {
        getPhotoSetListDone(err, data);
    } else if (reqId == groupListRequestId) {
        getGroupListDone(err, data);
    } else if (reqId == addToGroupRequestId) {
        --organizingInFlight;
        addToGroupDone();
    }
}

} // namespace lustrane
