#pragma once

#include "presets/PresetCatalog.h"

#include <QThread>

namespace lustrane {

// Reads or rebuilds one preset catalogue, and rewrites its cache, on a thread
// of its own so that a tree over many presets never stalls the window. The
// result is for the thread's owner to take once finished() has arrived.
class PresetCacheThread : public QThread {
    Q_OBJECT
public:
    PresetCacheThread(const QString& folder, const QString& cachePath, const QString& language,
                      QObject* parent = nullptr);
    ~PresetCacheThread() override;

    // Valid after finished().
    const PresetCatalog& catalog() const { return m_catalog; }

protected:
    void run() override;

private:
    const QString m_folder;
    const QString m_cachePath;
    const QString m_language;
    PresetCatalog m_catalog;
};

} // namespace lustrane
