#pragma once

#include "filter/ParameterMap.h"
#include "image/Image.h"
#include "ui/common/LowPriorityAbort.h"

#include <QFutureWatcher>
#include <QImage>
#include <QList>
#include <QMap>
#include <QObject>
#include <QSet>

#include <memory>

namespace lustrane {

class Filter;
class IHostAdapter;
class MultipleThumbnailsWidget;

struct StripSource;

// One strip thumbnail to render off the GUI thread, and what came of it.
struct StripJob {
    QString path;
    int box = 0;
    ParameterMap settings;
    std::shared_ptr<Filter> filter;
    std::shared_ptr<LowPriorityAbort> abort;
    int tag = 0;
    std::shared_ptr<StripSource> source; // null: read from the file first
};
struct StripResult {
    QImage picture;
    bool aborted = false;
    std::shared_ptr<StripSource> source; // null when the file cannot be read
    QString error;                       // the reader's reason then, when it gave one
};

// The pictures of the batch strip: each file rendered small with its own setting, off the
// GUI thread and one file at a time. A new setting of the file under way aborts its render
// and queues it again. Each file's scaled picture is read once, not at every change.
class StripThumbnails : public QObject {
    Q_OBJECT
public:
    StripThumbnails(IHostAdapter* host, MultipleThumbnailsWidget* strip, QObject* parent = nullptr);
    ~StripThumbnails() override;

    // The picture a new item shows until its thumbnail is rendered, scaled to the strip's box.
    std::shared_ptr<Image<uchar>> placeholder(const QImage& picture) const;
    // A file enters the strip (again): its item shows the placeholder, its thumbnail is queued.
    void add(int id, const Image<uchar>& placeholder, const QString& name);
    void request(int id);
    // The file's thumbnails render with setting, which the host does not hold yet (the
    // current image's setting is written on a switch or OK), until settingStored(id).
    void setUnstored(int id, const ParameterMap& setting) { m_unstored.insert(id, setting); }
    void settingStored(int id) { m_unstored.remove(id); }
    // The render under way gives way to the preview of another image; it is queued again.
    void yield();
    // The window closes: nothing renders any more.
    void stop();

    // No thumbnail is waiting or rendering.
    bool idle() const { return m_loading < 0 && m_queue.isEmpty(); }
    // Files whose picture could not be read: they stay in the strip, marked, and are left untouched.
    const QSet<int>& unreadable() const { return m_unreadable; }
    void markUnreadable(int id, const QString& why);

signals:
    void unreadableFile(const QString& message);
    // A file that gave a picture although it is damaged.
    void damagedFile(const QString& message);

private:
    void startNext();
    void loaded();

    IHostAdapter* m_host;
    MultipleThumbnailsWidget* m_strip;
    bool m_stopped = false;
    QList<int> m_queue;
    int m_loading = -1;
    QFutureWatcher<StripResult> m_watcher;
    std::shared_ptr<LowPriorityAbort> m_jobAbort;
    std::shared_ptr<Filter> m_filter;
    QMap<int, std::shared_ptr<StripSource>> m_sources;
    QSet<int> m_unreadable;
    QMap<int, ParameterMap> m_unstored;
};

} // namespace lustrane
