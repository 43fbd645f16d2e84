#pragma once

#include "filter/ParameterMap.h"

#include <QElapsedTimer>
#include <QImage>
#include <QList>
#include <QObject>

#include <memory>

class QPushButton;
class QToolButton;

namespace lustrane {

class FilterWindow;
class ImageBatch;
class MultipleThumbnailsWidget;

// The batch in the window: the strip of input images, the buttons that move through it, the
// switch to another image and the setting copied with Ctrl+C that Ctrl+V pastes onto it.
class WindowBatch : public QObject {
    Q_OBJECT
public:
    explicit WindowBatch(FilterWindow& window);
    ~WindowBatch() override;

    // The strip (parented to the window) and its batch.
    MultipleThumbnailsWidget* build();
    // Previous, select all and next, for a host that takes batches; none otherwise.
    QList<QToolButton*> buildButtons();
    MultipleThumbnailsWidget* strip() const { return m_strip; }
    ImageBatch* batch() const { return m_batch.get(); }
    bool thumbnailsIdle() const;

    void updateOkButton(QPushButton* ok);
    // Every selected image takes the change; the current one keeps the session's map.
    void applyToSelected();
    void copySetting(const ParameterMap& map) { m_clipboard = map; }
    // Ctrl+V on the strip: every selected image gets the map copied with Ctrl+C.
    void pasteToSelected();
    void stop();

public slots:
    // The host's images, once the window is built; and those it adds later.
    void updateImagesFromHost();
    void filesAdded(const QList<int>& ids);
    bool selectImage(int oldFileIndex, int newFileIndex);

private:
    FilterWindow& m_window;
    MultipleThumbnailsWidget* m_strip = nullptr;
    std::unique_ptr<ImageBatch> m_batch;
    QToolButton* m_nextButton = nullptr;
    QToolButton* m_previousButton = nullptr;
    QImage m_placeholderThumbnail;
    ParameterMap m_clipboard;
    QElapsedTimer m_filesAddedClock;
    bool m_filesAddedOnce = false;
};

} // namespace lustrane
