/*
 * Keeps three things in step for the images of a session: the setting the host holds for each
 * image, the strip's selection and the thumbnails. Images enter through add(). An edit then
 * spreads through applyToSelected(), which leaves the current image's setting unstored until
 * storeCurrent() hands it to the host, whereas pasteToSelected() writes at once. Host and strip
 * may be null, and the methods then do nothing.
 */
#include "ui/window/ImageBatch.h"

#include "app/FileNameCodec.h"
#include "filter/ParameterKeys.h"
#include "render/IHostAdapter.h"
#include "ui/preview/MultipleThumbnailsWidget.h"
#include "ui/preview/StripThumbnails.h"

#include <QPushButton>

namespace lustrane {

ImageBatch::ImageBatch(IHostAdapter* host, MultipleThumbnailsWidget* strip, QObject* parent)
    : QObject(parent), m_host(host), m_strip(strip),
      m_thumbnails(std::make_unique<StripThumbnails>(host, strip)) {}

ImageBatch::~ImageBatch() = default;

int ImageBatch::add(const QList<int>& ids, const std::function<void(ParameterMap&)>& initial,
                    const QImage& placeholder) {
    if (!m_strip || !m_host)
        return -1;
    const std::shared_ptr<Image<uchar>> picture = m_thumbnails->placeholder(placeholder);
    // Taken before the loop: with 4 items in the strip, three new files return 4. An empty id list
    // returns the count too, a row that has no item yet.
    const int firstRow = m_strip->count();
    for (int id : ids) {
        const ParameterMap& own = m_host->imageSettings(id);
        // A setting without an effect code counts as none and is replaced as a whole; a complete
        // one is left alone.
        if (own.isEmpty() || !own.contains(keys::FilterMode)) {
            ParameterMap settings = newParameterMap();
            initial(settings);
            m_host->setImageSettings(id, settings);
        }
        // A host that is no batch holds its one image in memory: there is no file
        // to draw a thumbnail from, and the strip stays hidden anyway.
        if (m_host->isBatchCapable())
            m_thumbnails->add(id, *picture, m_host->imageName(id));
        else
            m_strip->AddThumbnail(id, *picture, fileNameForDisplay(m_host->imageName(id)),
                                  fileNameForDisplay(m_host->imageName(id)));
    }
    return firstRow;
}

void ImageBatch::applyToSelected(const ParameterMap& setting, const ParameterMap& current) {
    if (!m_strip || !m_host)
        return;
    QList<int> selected;
    m_strip->QueueSelectedThumbnails(selected);
    const int currentId = m_host->currentImageIndex();
    // The host still has the old setting of the current image, so the thumbnails get the edited
    // one here, before the loop requests them. With 2, 5 and 7 selected and 5 current, the host
    // gets new settings for 2 and 7, and all three are requested.
    m_thumbnails->setUnstored(currentId, current);
    for (int id : selected) {
        if (id != currentId)
            m_host->setImageSettings(id, setting);
        m_thumbnails->request(id);
    }
}

void ImageBatch::storeCurrent(const ParameterMap& setting) {
    if (!m_host)
        return;
    const int id = m_host->currentImageIndex();
    // A negative index means that no image is current.
    if (id < 0)
        return;
    m_host->setImageSettings(id, setting);
    m_thumbnails->settingStored(id);
}

bool ImageBatch::pasteToSelected(const ParameterMap& setting) {
    if (!m_strip || !m_host)
        return false;
    QList<int> selected;
    m_strip->QueueSelectedThumbnails(selected);
    for (int id : selected) {
        // The host has the setting before the thumbnails hear that it is stored and a new picture
        // is requested.
        m_host->setImageSettings(id, setting);
        m_thumbnails->settingStored(id);
        m_thumbnails->request(id);
    }
    // False also when nothing is selected.
    return selected.contains(m_host->currentImageIndex());
}

void ImageBatch::updateOkButton(QPushButton* ok, IHostAdapter* host) {
    if (!ok)
        return;
    // One image, a host that is no batch or no host at all gives the plain OK text.
    if (host && host->isBatchCapable() && host->imageCount() >= 2) {
        ok->setText(tr("Finish Batch"));
        ok->setToolTip(tr("Finish the batch session. The current setting will be applied to any "
                          "unmodified images in the batch list."));
    } else {
        ok->setText(tr("OK"));
        ok->setToolTip(tr("Applies the filter with the current setting"));
    }
}

void ImageBatch::next() {
    if (m_strip)
        m_strip->GotoNextImage();
}

void ImageBatch::previous() {
    if (m_strip)
        m_strip->GotoPreviousImage();
}

void ImageBatch::selectAllOrNone() {
    // With 3 of 5 selected all become selected; with 5 of 5, or in an empty strip, the selection
    // is cleared.
    if (m_strip)
        m_strip->SetAllSelected(m_strip->SelectedFileIndices().size() < m_strip->count());
}

} // namespace lustrane
