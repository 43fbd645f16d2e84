#pragma once

#include "render/RenderSlotWatch.h"

#include <memory>
#include <mutex>
#include <typeindex>
#include <utility>
#include <vector>

namespace lustrane {

// Data that one stage of a render prepares and later stages read, one value
// of each type D, owned by the render (the driver makes a fresh set for each
// render or preview pass), so that two renders of one pipeline never see each
// other's data and nothing outlives its render.
//
// Threading: the set itself is locked, so any task may call slot() and find()
// for any type at any time. The values are not: a D is written by one task
// at a time (the single task of a set-up stage, or a stage's createTasks on
// the driver thread), and read by the tasks of later stages. The driver waits
// for every task of a stage before it makes the next stage's tasks, and that
// wait orders the writes before the reads. Tasks of one stage that run side by
// side may each write their own D, never the same one.
class RenderSlots {
public:
    RenderSlots() = default;
    RenderSlots(const RenderSlots&) = delete;
    RenderSlots& operator=(const RenderSlots&) = delete;

    // The render's D, value-initialised on first use. The reference stays
    // valid until clear<D>(), clear() or the end of the render.
    template <class D> D& slot() {
        D* value = nullptr;
        bool made = false;
        {
            std::lock_guard<std::mutex> guard(m_mutex);
            value = static_cast<D*>(locate(typeid(D)));
            if (!value) {
                auto fresh = std::make_shared<D>();
                value = fresh.get();
                m_entries.push_back({std::type_index(typeid(D)), std::move(fresh)});
                made = true;
            }
        }
        RenderSlotWatch::note(*this, typeid(D), made);
        return *value;
    }

    // The render's D, or null when no stage has made it.
    template <class D> const D* find() const {
        std::lock_guard<std::mutex> guard(m_mutex);
        return static_cast<const D*>(locate(typeid(D)));
    }
    template <class D> D* findMutable() {
        D* value = nullptr;
        {
            std::lock_guard<std::mutex> guard(m_mutex);
            value = static_cast<D*>(locate(typeid(D)));
        }
        if (value)
            RenderSlotWatch::note(*this, typeid(D), false);
        return value;
    }

    // Frees the render's D early (data of one tile that the next tile makes anew).
    template <class D> void clear() {
        std::lock_guard<std::mutex> guard(m_mutex);
        for (auto it = m_entries.begin(); it != m_entries.end(); ++it)
            if (it->type == std::type_index(typeid(D))) {
                m_entries.erase(it);
                return;
            }
    }
    void clear() {
        std::lock_guard<std::mutex> guard(m_mutex);
        m_entries.clear();
    }

    bool empty() const {
        std::lock_guard<std::mutex> guard(m_mutex);
        return m_entries.empty();
    }

private:
    struct Entry {
        std::type_index type;
        std::shared_ptr<void> value;
    };
    // A render holds a handful of types: a list beats a hash.
    void* locate(const std::type_info& type) const {
        for (const Entry& e : m_entries)
            if (e.type == std::type_index(type))
                return e.value.get();
        return nullptr;
    }

    mutable std::mutex m_mutex;
    std::vector<Entry> m_entries;
};

} // namespace lustrane
