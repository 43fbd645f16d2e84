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
// them), the strip that lists them and its thumbnails. A change goes to every selected
// image, so one edit can set the whole batch.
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
    // The current image keeps current; every other selected one gets setting, and all
    // selected ones render their thumbnails again.
    void applyToSelected(const ParameterMap& setting, const ParameterMap& current);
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
