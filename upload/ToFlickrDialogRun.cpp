#include "render/IHostAdapter.h"
#include "upload/QtFlickr.h"
#include "upload/ToFlickrDialog.h"

#include "app/BaseGraphicsApplication.h"
#include "image/VTImageBuffer.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QTemporaryDir>

#include <cmath>
#include <new>

// The upload run: each image rendered, scaled and written to a temporary JPEG,
// then uploaded one at a time while the next one renders.
namespace lustrane {

void ToFlickrDialog::ProcessAndUpload() {
    uploadErrors.clear();
    uploadedCount = renderedCount = 0;
    addPhotoRequestId = createPhotoSetRequestId = uploadRequestId = 0;
    organizingInFlight = 0;
    cancelled = false;
    photoSetId.clear();
    poolLinkLabel->show();
    const QString title = photoSetText().trimmed();
    photosetCombo->setEditText(title);
    waitLabel->show();
    const int existing = photosetCombo->findData(title, Qt::DisplayRole, Qt::MatchCaseSensitive);
    if (existing >= 0) {
        createPhotoSetRequestId = -1;
        photoSetId = photosetCombo->itemData(existing, Qt::UserRole).toString();
    }
    uploadButton->setEnabled(false);
    cancelButton->setDefault(true);

    // A private folder of this user's, instead of a shared place where another
    // program could read or swap the files before they are sent.
    if (!m_temporary || !m_temporary->isValid()) {
        const QString parent =
            m_environment.temporaryParent.isEmpty() ? QDir::tempPath() : m_environment.temporaryParent;
        m_temporary = std::make_unique<QTemporaryDir>(parent + QStringLiteral("/lustrane-upload-XXXXXX"));
    }
    m_outputFolder = m_temporary->isValid() ? m_temporary->path() : QString();
    if (m_outputFolder.isEmpty()) {
        uploadErrors += tr("No temporary folder could be made for the pictures to upload.\n");
        ShowAllDone();
        return;
    }

    running = true;
    {
        Renderer renderer(m_host, m_environment.makeFilter);
        renderer.renderToDisk(this, imageIds);
    }
    running = false;
    if (cancelled)
        return;
    // Images that did not load never reached saveImage: they count as done, so
    // that the run still comes to its end.
    const int skipped = static_cast<int>(imageIds.size()) - doneCount();
    if (skipped > 0) {
        renderedCount += skipped;
        uploadedCount += skipped;
        setProgress(0);
    }
    if (uploadRequestId == 0 && pendingUploads.isEmpty())
        finishUploadingWhenComplete();
}

bool ToFlickrDialog::isAborted() {
    return cancelled;
}

void ToFlickrDialog::setProgress(double fraction) {
    progressBar->setValue(
        static_cast<int>(std::floor((renderedCount + uploadedCount) * 100 + fraction * 100)));
}

bool ToFlickrDialog::beginRendering(const QStringList& names) {
    renderedCount = uploadedCount = 0;
    progressLabel->show();
    progressBar->show();
    progressBar->reset();
    progressBar->setMaximum(200 * static_cast<int>(names.size()));
    progressBar->setMinimum(0);
    progressBar->setFormat(tr("Uploading : %p%"));
    return RenderAndSaveToDiskDelegate::beginRendering(names);
}

void ToFlickrDialog::beginImage(int index, const QString& name, const ParameterMap& parameters) {
    RenderAndSaveToDiskDelegate::beginImage(index, name, parameters);
    ourTag = QStringLiteral("\"%1\"").arg(BaseGraphicsApplication::productName());
}

RenderDelegate::BufferPtr ToFlickrDialog::loadImage(QString& errors, PixelFormat& layout, Rect& imageBounds,
                                                    Rect& wholeImageBounds, Rect& maskRect) {
    if (!m_host || m_host->isBatchCapable())
        return RenderAndSaveToDiskDelegate::loadImage(errors, layout, imageBounds, wholeImageBounds,
                                                      maskRect);
    layout = m_host->pixelFormat(nullptr);
    imageBounds = m_host->currentImageBounds();
    wholeImageBounds = m_host->currentWholeImageBounds();
    maskRect = m_host->currentMaskRect();
    try {
        auto image =
            std::make_shared<VTImageBuffer>(imageBounds, m_host->currentImageDepth(), layout.totalChannels);
        m_host->readInputPixels(*image);
        return image;
    } catch (const std::bad_alloc&) {
        errors += tr("Unable to load '%1': Ran out of memory.\n").arg(m_currentName);
    }
    return nullptr;
}

int ToFlickrDialog::maxOutputSize() {
    return sizeCombo->currentData(Qt::UserRole).toInt();
}

QString ToFlickrDialog::outputFileName(const QString& inputPath) {
    // Always a JPEG: that is what the upload form declares. The name travels unescaped
    // in the form's header, so quotes and line breaks of a source name stay out of it.
    QString base = QFileInfo(inputPath).baseName() + m_nameSuffix;
    for (QChar& c : base)
        if (c == QLatin1Char('"') || c == QLatin1Char('\\') || c.category() == QChar::Other_Control)
            c = QLatin1Char('_');
    const QString stem = m_outputFolder + QLatin1Char('/') + base;
    const QString suffix = QStringLiteral(".jpg");
    QString name = stem + suffix;
    for (int n = 2; QFileInfo::exists(name); ++n)
        name = stem + QString::number(n) + suffix;
    return name;
}

void ToFlickrDialog::saveImage(const BufferPtr& output, VTResult result, QString& errors) {
    // A render can finish between the click on Cancel and its next abort poll: what it
    // made is neither written nor sent.
    if (cancelled) {
        RenderAndSaveToDiskDelegate::saveImage(output, kResultAborted, errors);
        return;
    }
    RenderAndSaveToDiskDelegate::saveImage(output, result, errors);
    if (result == kResultDone) {
        QtfUploadRequest upload;
        upload.file = outputPath();
        // The rendered picture is a JPEG under the picture's own name.
        const QString base = QFileInfo(m_currentName).completeBaseName();
        upload.fileName =
            (base.isEmpty() ? QFileInfo(outputPath()).completeBaseName() : base) + QStringLiteral(".jpg");
        QString tags = tagsEdit->text();
        if (autoTagCheck->isChecked())
            tags += QLatin1Char(' ') + ourTag;
        const auto flag = [](const QCheckBox* box) {
            return box->isChecked() ? QStringLiteral("1") : QStringLiteral("0");
        };
        upload.args.insert(QStringLiteral("tags"), tags);
        upload.args.insert(QStringLiteral("is_public"), flag(publicCheck));
        upload.args.insert(QStringLiteral("is_family"), flag(familyCheck));
        upload.args.insert(QStringLiteral("is_friend"), flag(friendsCheck));
        pendingUploads.append(upload);
        startNextUpload();
    } else if (result != kResultAborted) {
        // A failed render writes nothing and waits for no upload.
        ++uploadedCount;
    }
    ++renderedCount;
    setProgress(0);
}

void ToFlickrDialog::endRendering(const QString& errors) {
    RenderAndSaveToDiskDelegate::endRendering(errors);
}

void ToFlickrDialog::startNextUpload() {
    if (cancelled || pendingUploads.isEmpty() || uploadRequestId != 0)
        return;
    const QtfUploadRequest next = pendingUploads.takeFirst();
    currentUploadFile = next.file;
    QtfUploadRequest upload;
    upload.file = next.file;
    upload.fileName = next.fileName;
    upload.args = next.args;
    uploadRequestId = flickr->upload(upload, {{QStringLiteral("photoid"), QString()}});
}

void ToFlickrDialog::uploadUpdateSlot(int percent) {
    setProgress(percent / 100.0);
}

void ToFlickrDialog::cancelUpload() {
    progressLabel->hide();
    progressBar->hide();
    cancelled = true;
    photoSetId.clear();
    addPhotoRequestId = createPhotoSetRequestId = uploadRequestId = 0;
    photoSetQueue.clear();
    organizingInFlight = 0;
    uploadedCount = renderedCount = 0;
    // Files that will never be sent go now, not only with the dialog.
    removeFile(currentUploadFile);
    currentUploadFile.clear();
    for (const QtfUploadRequest& upload : pendingUploads)
        removeFile(upload.file);
    pendingUploads.clear();
    QDialog::reject();
}

void ToFlickrDialog::reject() {
    cancelUpload();
}

} // namespace lustrane
