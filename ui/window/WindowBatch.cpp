/*
 * Keeps the strip of thumbnails, the batch behind it and the host's current image in step. build()
 * creates strip and batch; updateImagesFromHost() then lists the host's files and subscribes to
 * later additions and removals. From there the strip's signal and filesAdded() both lead to
 * selectImage(), the one method here that calls setCurrentImage(): it stores the setting of the
 * image being left, loads that of the new one and refreshes controls, navigator and preview.
 * filesAdded(), applyToSelected() and pasteToSelected() do nothing until build() has run.
 */
#include "ui/window/WindowBatch.h"

#include "app/StandaloneHostAdapter.h"
#include "filter/GeneralFilter.h"
#include "filter/ParameterKeys.h"
#include "filter/ParameterRegistry.h"
#include "render/IHostAdapter.h"
#include "ui/presets/PresetSelection.h"
#include "ui/preview/MultipleThumbnailsWidget.h"
#include "ui/preview/Preview.h"
#include "ui/preview/PreviewTrigger.h"
#include "ui/preview/PreviewView.h"
#include "ui/preview/StripThumbnails.h"
#include "ui/preview/ThumbnailWidget.h"
#include "ui/window/FilterWindow.h"
#include "ui/window/ImageBatch.h"
#include "ui/window/NotificationPanel.h"
#include "ui/window/ParameterSession.h"
#include "ui/window/WindowIcons.h"
#include "ui/window/WindowPanes.h"

#include <QToolButton>

namespace lustrane {

namespace {

// Why the host could not read the file it was asked to make current ("Premature end of JPEG
// file"), when it says.
QString readError(IHostAdapter* host) {
    // Only the standalone adapter is asked for a reason. For another kind of host, or a null one,
    // the cast gives null and the text stays empty.
    const auto* files = dynamic_cast<const StandaloneHostAdapter*>(host);
    return files ? files->lastError() : QString();
}

} // namespace

WindowBatch::WindowBatch(FilterWindow& window)
    : m_window(window), m_placeholderThumbnail(drawnPicture(QStringLiteral("question"), 64)),
      m_clipboard(newParameterMap()) {}

WindowBatch::~WindowBatch() = default;

MultipleThumbnailsWidget* WindowBatch::build() {
    m_strip = new MultipleThumbnailsWidget(&m_window, 50);
    m_strip->setToolTip(
        tr("Select the photo to process. Use the %1 and Shift keys to select multiple photos.")
            .arg(tr("Ctrl")));
    // Every selected image takes the next change: the selection must show.
    m_strip->SetItemStyleSheet(
        QStringLiteral("QListView {background-color: #f0f0f0;} "
                       "QListView::item:selected {background-color: #9cc3ee; border: 2px solid #2f74c8;}"));
    // May be null. The size handler below captures this pointer, so it goes on using the host the
    // window had when the strip was built.
    IHostAdapter* host = m_window.host();
    m_batch = std::make_unique<ImageBatch>(host, m_strip);
    const auto notice = [this](const QString& message) { m_window.ShowNotifyPanel(NotifyWarning, message); };
    connect(&m_batch->thumbnails(), &StripThumbnails::unreadableFile, this, notice);
    connect(&m_batch->thumbnails(), &StripThumbnails::damagedFile, this, notice);
    connect(m_strip, &MultipleThumbnailsWidget::CurrentItemChangedSignal, this, &WindowBatch::selectImage);
    // A new cell size asks for the thumbnail of each image again; without a host the list is empty
    // and nothing is requested.
    connect(m_strip, &MultipleThumbnailsWidget::MaximumItemSizeChanged, this, [this, host](int) {
        for (int id : host ? host->imageIDs() : QList<int>())
            m_batch->thumbnails().request(id);
    });
    return m_strip;
}

// The buttons have no parent, so the caller's layout must adopt them. For a host without batches
// the list is empty and both button members stay null, which is why selectImage() tests them.
QList<QToolButton*> WindowBatch::buildButtons() {
    if (!m_window.host() || !m_window.host()->isBatchCapable())
        return {};
    const auto navButton = [](const QString& icon, const QString& tip) {
        auto* button = new QToolButton;
        button->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
        button->setIcon(drawnIcon(icon));
        button->setToolTip(tip);
        return button;
    };
    m_nextButton = navButton(QStringLiteral("next"), tr("Move to the next image in the batch"));
    m_previousButton = navButton(QStringLiteral("previous"), tr("Move to the previous image in the batch"));
    QToolButton* selectAll =
        navButton(QStringLiteral("selectall"), tr("Select or deselect all images in the batch"));
    // The batch exists once the strip is built, after the buttons.
    connect(m_nextButton, &QToolButton::clicked, this, [this] { m_batch->next(); });
    connect(m_previousButton, &QToolButton::clicked, this, [this] { m_batch->previous(); });
    connect(selectAll, &QToolButton::clicked, this, [this] { m_batch->selectAllOrNone(); });
    return {m_previousButton, selectAll, m_nextButton};
}

// A missing batch counts as idle, so waiting for idle cannot hang when there is no strip.
bool WindowBatch::thumbnailsIdle() const {
    return !m_batch || m_batch->thumbnails().idle();
}

// Goes through a static function that takes the host, so it works before the batch exists too.
void WindowBatch::updateOkButton(QPushButton* ok) {
    ImageBatch::updateOkButton(ok, m_window.host());
}

void WindowBatch::applyToSelected() {
    if (m_batch)
        m_batch->applyToSelected(m_window.currentMap(), m_window.currentMap());
}

void WindowBatch::stop() {
    if (m_batch)
        m_batch->thumbnails().stop();
}

// Writes the copied map to the selected images, then brings the window up to date with the current
// one. Nothing happens when the copied map has no filter mode, and the window is left alone when
// the batch reports that nothing was pasted.
void WindowBatch::pasteToSelected() {
    IHostAdapter* host = m_window.host();
    GeneralFilter* general = m_window.filterService();
    if (!m_batch || !host || !general || !m_clipboard.contains(keys::FilterMode))
        return;
    if (!m_batch->pasteToSelected(m_clipboard))
        return;
    // The current image's setting is read back from the host, so the filter and controls show what
    // is now stored for it.
    general->loadNamedSetting(host->imageSettings(host->currentImageIndex()));
    m_window.session().pushToControls();
    m_window.previewTrigger().changed();
    m_window.presets().select(m_window.currentMap(), m_window.session().isModified());
    // The undo step comes after the controls were refreshed, so it follows the paste instead of
    // preceding it.
    m_window.session().addStep();
    m_window.UpdateWindowTitle();
}

void WindowBatch::updateImagesFromHost() {
    IHostAdapter* host = m_window.host();
    if (!host)
        return;
    filesAdded(host->imageIDs());
    if (ThumbnailWidget* navigator = m_window.navigator())
        navigator->NewImage();
    // A unique connection, because this method may run again: a second ordinary connection would
    // call filesAdded() twice for each signal.
    connect(host, &IHostAdapter::FilesAdded, this, &WindowBatch::filesAdded, Qt::UniqueConnection);
    if (m_strip)
        connect(host, &IHostAdapter::FilesRemoved, m_strip, &MultipleThumbnailsWidget::filesRemoved,
                Qt::UniqueConnection);
}

void WindowBatch::filesAdded(const QList<int>& ids) {
    IHostAdapter* host = m_window.host();
    if (!m_strip || !host || !m_batch)
        return;
    // Each new image starts with a copy of the window's current settings. The returned row is the
    // fallback for the current cell below.
    const int firstRow = m_batch->add(
        ids, [this](ParameterMap& settings) { settings = m_window.currentMap(); }, m_placeholderThumbnail);
    // Files can arrive in several bursts, and only the first, or one more than 3000 ms after the
    // last that counted, picks a new current image. With calls at 0, 1000 and 3500 ms, the first
    // and third pick one and the second only adds rows. The flag is tested first so that elapsed()
    // is not read from a clock that was never started.
    if (!ids.isEmpty() && (!m_filesAddedOnce || m_filesAddedClock.elapsed() > 3000)) {
        m_filesAddedOnce = true;
        m_filesAddedClock.restart();
        // The first new file that loads becomes current, also when files are handed to an open
        // window; those that do not load stay listed, marked. The strip's current cell is then
        // the image in the preview, which Ctrl+D and the thumbnails go by.
        const int before =
            host->imageIDs().contains(host->currentImageIndex()) ? host->currentImageIndex() : -1;
        for (int id : ids) {
            // selectImage() also returns true for an id the host does not list, so the host's
            // current index has to confirm the switch.
            if (selectImage(before, id) && host->currentImageIndex() == id)
                break;
            m_batch->thumbnails().markUnreadable(id, readError(host));
        }
        // The file that loaded need not be the first added: if rows 4 to 6 are new and only the
        // last loads, the loop moves row from 4 to 6.
        int row = firstRow;
        for (int r = 0; r < m_strip->count(); ++r)
            if (m_strip->fileIndexAt(r) == host->currentImageIndex())
                row = r;
        m_strip->GotoIndex(row, QItemSelectionModel::ClearAndSelect, false, false, false);
    }
    m_window.panes().setBatchControlsVisible(host->hasMultipleImages());
    // Runs on every call that gets this far, so files of a later burst are selected as well.
    m_strip->SetAllSelected(true);
    updateOkButton(m_window.okButton());
}

// Makes newFileIndex the host's current image and returns false if the host could not switch to
// it. An index of -1 or a missing host gives false at once; an image that is already current gives
// true without any reloading.
bool WindowBatch::selectImage(int oldFileIndex, int newFileIndex) {
    IHostAdapter* host = m_window.host();
    if (newFileIndex == -1 || !host)
        return false;
    // Done before the early return below, so the buttons follow the strip even if the image stays.
    // With three rows, row 0 disables previous and row 2 disables next.
    if (m_strip) {
        const int row = m_strip->currentRow();
        if (m_nextButton)
            m_nextButton->setEnabled(row < m_strip->count() - 1);
        if (m_previousButton)
            m_previousButton->setEnabled(row > 0);
    }
    if (newFileIndex == host->currentImageIndex())
        return true;
    bool switched = true;
    // The strip's render gives way to the new image's preview; it starts again afterwards.
    if (m_batch)
        m_batch->thumbnails().yield();
    if (host->imageIDs().contains(newFileIndex)) {
        // Waits so that no preview is still rendering when the host replaces the image under it.
        if (Preview* scene = m_window.previewScene())
            scene->WaitForRenderingToStop();
        // The image being left keeps its setting: the same single write as OK's.
        m_window.session().storeForCurrentImage();
        // Must follow the store above: once the host has switched, the current image is the new
        // one and would receive the old one's setting.
        if (host->setCurrentImage(newFileIndex, true)) {
            if (GeneralFilter* general = m_window.filterService()) {
                general->loadNamedSetting(host->imageSettings(host->currentImageIndex()));
                m_window.session().pushToControls();
            }
            m_window.UpdateWindowTitle();
        } else {
            switched = false;
            // The reason is fetched before the host is switched back, since that second call may
            // replace its last error.
            if (m_batch)
                m_batch->thumbnails().markUnreadable(newFileIndex, readError(host));
            // Returns to the image that was left. With -1 there is none, and the host stays as the
            // failed call left it.
            if (oldFileIndex >= 0 && oldFileIndex != newFileIndex)
                host->setCurrentImage(oldFileIndex, true);
        }
    }
    // The refresh from here on also runs after a failed switch, because the host may have loaded
    // the old image again.
    if (PreviewView* view = m_window.previewView())
        view->ResetForNewImage();
    if (ThumbnailWidget* navigator = m_window.navigator())
        navigator->NewImage();
    m_window.presets().select(m_window.currentMap(), m_window.session().isModified());
    m_window.previewTrigger().imageChanged();
    return switched;
}

} // namespace lustrane
