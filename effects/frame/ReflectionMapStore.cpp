#include "effects/frame/ReflectionMapStore.h"

namespace lustrane {

bool ReflectionMapStore::fits(const ReflectionMapCache& map, const ReflectionMapValue& value,
                              const PixelFormat& target) const {
    // A value without a map file prepares no levels, and there is nothing to redo for it.
    const bool prepared = map.levelCount >= 1 || value.mode != ReflectionMapValue::kModeFromFile;
    return prepared && map.value.sameMap(value) && map.extended == m_extend &&
           PixelFormat::isCompatible(map.format, target);
}

PreparedReflectionMapPtr ReflectionMapStore::obtain(const ReflectionMapValue& value,
                                                    const PixelFormat& target, const AbortTester& abortTester,
                                                    ProgressUpdateSink* sink) {
    {
        std::lock_guard<std::mutex> guard(m_mutex);
        if (m_kept && fits(*m_kept, value, target))
            return m_kept;
    }
    // Prepared without the lock: a render that only reads the kept map need not wait for the
    // loading and blurring of another render's new map.
    auto made = std::make_shared<ReflectionMapCache>();
    setupReflectionMap(*made, value, target, m_extend, abortTester, sink);
    std::lock_guard<std::mutex> guard(m_mutex);
    m_kept = made;
    return made;
}

PreparedReflectionMapPtr ReflectionMapStore::kept() const {
    std::lock_guard<std::mutex> guard(m_mutex);
    return m_kept;
}

PreparedReflectionMapPtr noReflectionMap() {
    static const PreparedReflectionMapPtr none = std::make_shared<const ReflectionMapCache>();
    return none;
}

} // namespace lustrane
