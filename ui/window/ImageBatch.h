#pragma once

#include "filter/ParameterMap.h"

#include <QList>
#include <QObject>

#include <functional>
#include <memory>

class QImage;
class QPushButton;

namespace lustrane {

class IHostAdapter;
class MultipleThumbnailsWidget;
class StripThumbnails;

// The images of the session, each with the setting that OK renders it with (the host keeps
// them), the strip that lists them and its thumbnails. A change goes to every other
// selected image, so one edit can set the whole batch; the current image's own setting is
// written once, when the window leaves it (another image, OK), by storeCurrent(). Nothing
// else in the window writes an image's setting.
class ImageBatch : public QObject {
    Q_OBJECT
public:
    ImageBatch(IHostAdapter* host, MultipleThumbnailsWidget* strip, QObject* parent = nullptr);
    ~ImageBatch() override;

    StripThumbnails& thumbnails() { return *m_thumbnails; }
    const StripThumbnails& thumbnails() const { return *m_thumbnails; }

    // Files the host added: one without a setting of its own starts from what initial makes
    // of a fresh map; each gets its item with the placeholder. The strip row of the first.
    int add(const QList<int>& ids, const std::function<void(ParameterMap&)>& initial,
            const QImage& placeholder);
    // Every selected image but the current one gets setting, and all selected ones render
    // their thumbnails again (the current one with current).
    void applyToSelected(const ParameterMap& setting, const ParameterMap& current);
    // The current image's setting goes to the host.
    void storeCurrent(const ParameterMap& setting);
    // A pasted setting for every selected image, the current one included; true when the
    // current image is among them.
    bool pasteToSelected(const ParameterMap& setting);
    // "Finish Batch" once a batch host holds two images or more.
    static void updateOkButton(QPushButton* ok, IHostAdapter* host);

public slots:
    void next();
    void previous();
    void selectAllOrNone();

private:
    IHostAdapter* m_host;
    MultipleThumbnailsWidget* m_strip;
    std::unique_ptr<StripThumbnails> m_thumbnails;
};

} // namespace lustrane
