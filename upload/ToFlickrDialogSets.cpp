/*
 * Feeds two request chains, one for the photo set and one for the group pool, from the answers to
 * finished uploads. uploadDone queues the returned photo ids; once the progress bar is full,
 * finishUploadingWhenComplete starts both chains, and each sends its next photo after an answer to
 * the one before. The chains share the progress bar and organizingInFlight, so the closing state
 * waits until both queues are empty and nothing is in flight. The remaining slots fill the list of
 * sets and poll for group membership after the group page was opened.
 */
#include "upload/QtFlickr.h"
#include "upload/ToFlickrDialog.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDesktopServices>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QSettings>
#include <QTimer>
#include <QUrl>

// The end of a run: the photo ids of the answered uploads go into the photo set
// and the group pool, then "Done".
namespace lustrane {

void ToFlickrDialog::getPhotoSetListDone(QtfError& err, QtfResponse& data) {
    if (err.code != 0)
        return;
    QStringList titles, ids;
    for (auto it = data.tags.cbegin(); it != data.tags.cend(); ++it) {
        if (it.key() == QLatin1String("title"))
            titles.append(it.value().value);
        else if (it.key() == QLatin1String("photoset"))
            ids.append(it.value().attrs.value(QStringLiteral("id")));
    }
    // Titles and ids are collected separately and paired by position, so unequal counts would
    // attach a title to the wrong id; then no set is offered at all.
    if (titles.size() == ids.size()) {
        for (int i = 0; i < titles.size(); ++i)
            photosetCombo->addItem(titles[i], ids[i]);
        photosetCombo->setCurrentIndex(-1);
    }
    QSettings settings;
    settings.beginGroup(QStringLiteral("Flickr"));
    const QString stored = settings.value(QStringLiteral("Photoset")).toString();
    // A stored title missing from the list gives index -1, but its text is still put in the edit
    // field, and a run would then create a set of that name.
    photosetCombo->setCurrentIndex(photosetCombo->findData(stored, Qt::DisplayRole, Qt::MatchCaseSensitive));
    photosetCombo->setEditText(stored);
}

void ToFlickrDialog::RequestGroupList() {
    groupListRequestId =
        flickr->getRequest(QtfMethodCall{QStringLiteral("flickr.groups.pools.getGroups"), {}},
                           {{QStringLiteral("group"), QStringLiteral("nsid")}});
}

void ToFlickrDialog::getGroupListDone(QtfError& err, QtfResponse& data) {
    if (err.code != 0)
        return;
    bool member = false;
    for (const QtfTag& group : data.tags.values(QStringLiteral("group")))
        member = member || group.attrs.value(QStringLiteral("nsid")) == groupId;
    // Joining ends the polling; otherwise each answer schedules the next request two seconds
    // later, so no two polls are started by the same answer.
    if (member)
        pollGroupMembership = false;
    groupPoolCheck->setVisible(member);
    joinGroupLabel->setVisible(!member);
    if (pollGroupMembership)
        QTimer::singleShot(2000, this, &ToFlickrDialog::RequestGroupList);
}

void ToFlickrDialog::launchGroupPage(const QString& link) {
    QDesktopServices::openUrl(QUrl(link));
    pollGroupMembership = true;
    QTimer::singleShot(2000, this, &ToFlickrDialog::RequestGroupList);
}

void ToFlickrDialog::linkClicked(const QString& link) {
    QDesktopServices::openUrl(QUrl(link));
    accept();
}

void ToFlickrDialog::uploadDone(const QtfError& err, const QtfResponse& data) {
    if (err.code != 0) {
        uploadErrors +=
            tr("Failed to upload photo %1. %2\n").arg(QFileInfo(currentUploadFile).fileName(), err.message);
    } else {
        const auto it = data.tags.constFind(QStringLiteral("photoid"));
        const QString photoId = it == data.tags.cend() ? QString() : it.value().value;
        if (!photoId.isEmpty()) {
            // isHidden() reports the checkbox's own state, set in getGroupListDone, whereas
            // isVisible() would also be false whenever a parent is not shown.
            if (!groupPoolCheck->isHidden() && groupPoolCheck->isChecked())
                groupQueue.append(photoId);
            AddToPhotoSet(photoId);
        }
    }
    // A failed upload counts too, because the run ends only when the bar reaches its maximum.
    ++uploadedCount;
    setProgress(0);
    // The order matters: the file is removed while its path is still known, and startNextUpload
    // does nothing until uploadRequestId is 0 and then sets currentUploadFile anew.
    removeFile(currentUploadFile);
    uploadRequestId = 0;
    currentUploadFile.clear();
    startNextUpload();
    // The render loop still runs: it settles the images it skipped when it ends.
    if (running)
        return;
    finishUploadingWhenComplete();
}

void ToFlickrDialog::finishUploadingWhenComplete() {
    // Each image is worth 200 steps, 100 rendered and 100 uploaded. With two images the maximum is
    // 400; one upload still open leaves the bar at 300 and the method returns.
    if (progressBar->value() < progressBar->maximum())
        return;
    if (photoSetQueue.isEmpty() && groupQueue.isEmpty()) {
        ShowAllDone();
        return;
    }
    progressBar->setFormat(tr("Organizing %p%"));
    // The bar is reused with one step per queued entry: three photos bound for both the set and
    // the pool make six steps.
    progressBar->setMaximum(static_cast<int>(photoSetQueue.size() + groupQueue.size()));
    progressBar->setMinimum(0);
    progressBar->setValue(0);
    AddToPhotoSet(QString());
    AddToOurGroup();
}

// Has two uses: with an id it only queues the photo, with an empty string it sends the next
// request. An empty set title means no set is wanted, so nothing is queued.
void ToFlickrDialog::AddToPhotoSet(const QString& photoId) {
    if (photoSetText().isEmpty())
        return;
    if (!photoId.isEmpty()) {
        photoSetQueue.append(photoId);
        return;
    }
    if (photoSetQueue.isEmpty())
        return;
    // Zero means no set was requested yet. ProcessAndUpload stores -1 for an existing set, which
    // skips creation. The primary photo joins through the create call itself, so three photos take
    // one create and two add requests.
    if (createPhotoSetRequestId == 0) {
        photoSetId.clear();
        const QString primary = photoSetQueue.takeFirst();
        ++organizingInFlight;
        createPhotoSetRequestId =
            flickr->postRequest(QtfMethodCall{QStringLiteral("flickr.photosets.create"),
                                              {{QStringLiteral("title"), photoSetText()},
                                               {QStringLiteral("primary_photo_id"), primary}}},
                                {{QStringLiteral("photoset"), QStringLiteral("id")}});
    } else if (!photoSetId.isEmpty() && addPhotoRequestId == 0) {
        // Reached only with a known set id and no add request pending; while the set is still
        // being created, the queue stays untouched.
        const QString photo = photoSetQueue.takeFirst();
        ++organizingInFlight;
        addPhotoRequestId = flickr->postRequest(QtfMethodCall{
            QStringLiteral("flickr.photosets.addPhoto"),
            {{QStringLiteral("photoset_id"), photoSetId}, {QStringLiteral("photo_id"), photo}}});
    }
}

void ToFlickrDialog::createPhotoSetDone(const QtfError& err, const QtfResponse& data) {
    if (err.code != 0) {
        uploadErrors += tr("Error creating %1 Photoset. %2\n").arg(photoSetText(), err.message);
        // Without a set the remaining photos have nowhere to go. Emptying the queue lets
        // photoSetStep finish, since it tests the queues and not the bar's value.
        photoSetQueue.clear();
        return;
    }
    const auto it = data.tags.constFind(QStringLiteral("photoset"));
    const QString id = it == data.tags.cend() ? QString() : it.value().attrs.value(QStringLiteral("id"));
    if (id.isEmpty())
        photoSetQueue.clear();
    else
        photoSetId = id;
}

void ToFlickrDialog::photoSetStep() {
    progressBar->setValue(progressBar->value() + 1);
    if (photoSetQueue.isEmpty()) {
        // "Done" waits for the other chain's last answer: closing then would drop it.
        if (groupQueue.isEmpty() && organizingInFlight == 0)
            ShowAllDone();
        return;
    }
    // Must be cleared first, or AddToPhotoSet would take the answered request for a pending one
    // and stop the chain.
    addPhotoRequestId = 0;
    AddToPhotoSet(QString());
}

void ToFlickrDialog::AddToOurGroup() {
    if (groupQueue.isEmpty())
        return;
    const QString photo = groupQueue.takeFirst();
    ++organizingInFlight;
    addToGroupRequestId = flickr->postRequest(
        QtfMethodCall{QStringLiteral("flickr.groups.pools.add"),
                      {{QStringLiteral("photo_id"), photo}, {QStringLiteral("group_id"), groupId}}});
}

void ToFlickrDialog::addToGroupDone() {
    progressBar->setValue(progressBar->value() + 1);
    // Same test as in photoSetStep, so whichever chain ends last shows the closing state.
    if (photoSetQueue.isEmpty() && groupQueue.isEmpty() && organizingInFlight == 0)
        ShowAllDone();
    AddToOurGroup();
}

void ToFlickrDialog::ShowAllDone() {
    disconnect(cancelButton, &QPushButton::clicked, this, &ToFlickrDialog::cancelUpload);
    // Dropping an earlier accept connection before making it again keeps a single one if this
    // method runs twice. cancelUpload is detached so that Close accepts the dialog instead of
    // discarding the run's state.
    disconnect(cancelButton, &QPushButton::clicked, this, &QDialog::accept);
    connect(cancelButton, &QPushButton::clicked, this, &QDialog::accept);
    progressBar->setFormat(tr("Done"));
    cancelButton->setText(tr("Close"));
    flickrLinkLabel->show();
    allDoneLabel->show();
    activateWindow();
    raise();
}

} // namespace lustrane
