#pragma once

#include "effects/animalfur/AnimalFurRootSet.h"

#include <memory>
#include <mutex>

namespace lustrane {

// The root set of the current render, built by the set-up stage at the first tile and then
// read by every task of every tile. The lock publishes the finished set to the pool threads.
template <class T> class AnimalFurRootCache {
public:
    using SetPtr = std::shared_ptr<const AnimalFurRootSet<T>>;

    void clear() {
        std::lock_guard<std::mutex> guard(m_mutex);
        m_set.reset();
    }

    // The set for context, built now unless the one held already fits.
    SetPtr obtain(const RenderContext<T>& context, const AnimalFurSettings& settings,
                  ProgressUpdateSink* sink) {
        std::lock_guard<std::mutex> guard(m_mutex);
        if (!m_set || !m_set->fits(context)) {
            m_set.reset();
            m_set = std::make_shared<const AnimalFurRootSet<T>>(context, settings, sink, 0.0, 1.0);
        } else if (sink) {
            sink->update(1.0);
        }
        return m_set;
    }

    // The set held for context, or null.
    SetPtr find(const RenderContext<T>& context) const {
        std::lock_guard<std::mutex> guard(m_mutex);
        return m_set && m_set->fits(context) ? m_set : SetPtr();
    }

private:
    mutable std::mutex m_mutex;
    SetPtr m_set;
};

} // namespace lustrane
