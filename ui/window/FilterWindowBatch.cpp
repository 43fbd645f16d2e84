/*
 * Keeps the host, the strip, the controls and the preview on the same image. New files go into the
 * batch first, and one of them is made current if the host has no usable current image yet. A
 * switch stores the old image's settings, asks the host for the new image and loads that image's
 * settings into the controls. Host, strip and batch are tested before use, as they may be missing.
 */
#include "ui/window/FilterWindow.h"

#include "filter/GeneralFilter.h"
#include "render/IHostAdapter.h"
#include "ui/preview/MultipleThumbnailsWidget.h"
#include "ui/preview/Preview.h"
#include "ui/preview/PreviewTrigger.h"
#include "ui/preview/PreviewView.h"
#include "ui/preview/StripThumbnails.h"
#include "ui/preview/ThumbnailWidget.h"
#include "ui/window/ImageBatch.h"

#include <QToolButton>

// The batch: the images in the strip and the switch between them.
namespace lustrane {

void FilterWindow::InitialImageSettings(ParameterMap& settings) {
    settings = currentMap();
}

void FilterWindow::updateImagesFromHost() {
    if (!m_host)
        return;
    filesAdded(m_host->imageIDs());
    if (m_navigator)
        m_navigator->NewImage();
    // The unique connections let this function run again for the same host without filesAdded()
    // being called twice for one signal.
    connect(m_host, &IHostAdapter::FilesAdded, this, &FilterWindow::filesAdded, Qt::UniqueConnection);
    if (m_strip)
        connect(m_host, &IHostAdapter::FilesRemoved, m_strip, &MultipleThumbnailsWidget::filesRemoved,
                Qt::UniqueConnection);
}

void FilterWindow::filesAdded(const QList<int>& ids) {
    if (!m_strip || !m_host || !m_batch)
        return;
    const int firstRow = m_batch->add(
        ids, [this](ParameterMap& settings) { InitialImageSettings(settings); }, m_placeholderThumbnail);
    // A lot counts as new on the first call, or when more than 3000 ms have passed since the last
    // new lot. Files that arrive 500 ms later still join the batch, but skip the choice of a
    // current image and the jump to the first new row.
    if (!ids.isEmpty() && (!m_filesAddedOnce || m_filesAddedClock.elapsed() > 3000)) {
        m_filesAddedOnce = true;
        m_filesAddedClock.restart();
        if (m_host->currentImageIndex() < 0 || !m_host->imageIDs().contains(m_host->currentImageIndex())) {
            // The first file that loads becomes current; those that do not stay listed, marked.
            for (int id : ids) {
                // The old index -1 says that there is no image to go back to if this one fails to
                // load.
                if (UpdateForNewImageSelected(-1, id) && m_host->currentImageIndex() == id)
                    break;
                m_batch->thumbnails().markUnreadable(id, QString());
            }
        }
        m_strip->GotoIndex(firstRow, QItemSelectionModel::ClearAndSelect, false, false, false);
    }
    SetBatchControlsVisible(m_host->hasMultipleImages());
    m_strip->SetAllSelected(true);
    updateOkButton();
}

bool FilterWindow::UpdateForNewImageSelected(int oldFileIndex, int newFileIndex) {
    if (newFileIndex == -1 || !m_host)
        return false;
    if (m_strip) {
        const int row = m_strip->currentRow();
        // In a strip of three images, row 0 leaves just Next enabled and row 2 just Previous.
        if (m_nextButton)
            m_nextButton->setEnabled(row < m_strip->count() - 1);
        if (m_previousButton)
            m_previousButton->setEnabled(row > 0);
    }
    if (newFileIndex == m_host->currentImageIndex())
        return true;
    bool switched = true;
    // The strip's render gives way to the new image's preview; it starts again afterwards.
    if (m_batch)
        m_batch->thumbnails().yield();
    if (m_host->imageIDs().contains(newFileIndex)) {
        if (m_scene)
            m_scene->WaitForRenderingToStop();
        // The map still holds the old image's settings, so it is stored before the host switches
        // and before the new settings are loaded over it.
        if (m_batch)
            m_batch->storeCurrent(currentMap());
        if (m_host->setCurrentImage(newFileIndex, true)) {
            if (m_general) {
                m_general->loadNamedSetting(m_host->imageSettings(m_host->currentImageIndex()));
                CopyCurrentParametersToControls();
            }
            UpdateWindowTitle();
        } else {
            switched = false;
            if (m_batch)
                m_batch->thumbnails().markUnreadable(newFileIndex, QString());
            // The load failed, so the host is sent back to the image it had before; the caller
            // gets false.
            if (oldFileIndex >= 0 && oldFileIndex != newFileIndex)
                m_host->setCurrentImage(oldFileIndex, true);
        }
    }
    if (m_view)
        m_view->ResetForNewImage();
    if (m_navigator)
        m_navigator->NewImage();
    UpdateSelectedSettingInTree();
    m_trigger->imageChanged();
    return switched;
}

void FilterWindow::MoveNext() {
    if (m_batch)
        m_batch->next();
}

void FilterWindow::MovePrevious() {
    if (m_batch)
        m_batch->previous();
}

void FilterWindow::SelectAllNone() {
    if (m_batch)
        m_batch->selectAllOrNone();
}

} // namespace lustrane
