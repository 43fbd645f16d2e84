#include "presets/PresetCacheThread.h"

namespace lustrane {

PresetCacheThread::PresetCacheThread(const QString& folder, const QString& cachePath, const QString& language,
                                     QObject* parent)
    : QThread(parent), m_folder(folder), m_cachePath(cachePath), m_language(language) {}

PresetCacheThread::~PresetCacheThread() {
    // The scan has no abort point; an owner going away waits for it.
    wait();
}

void PresetCacheThread::run() {
    m_catalog = loadPresetCatalog(m_folder, m_cachePath, m_language);
}

} // namespace lustrane
