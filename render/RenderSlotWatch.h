#pragma once

#include <atomic>
#include <typeindex>

namespace lustrane {

class RenderSlots;

// The task a pool thread runs now, as ProcessTask marks it: which stage made it, for which tile
// and render. Null outside a task (the driving thread, a stage's createTasks).
struct RunningTaskMark {
    const void* task = nullptr;
    const void* stage = nullptr;
    const RenderSlots* render = nullptr;
    int tile = 0;
};

inline thread_local RunningTaskMark t_runningTask;

// Marks the calling thread as running task for the scope's life.
class RunningTaskScope {
public:
    explicit RunningTaskScope(const RunningTaskMark& mark) : m_before(t_runningTask) { t_runningTask = mark; }
    ~RunningTaskScope() { t_runningTask = m_before; }
    RunningTaskScope(const RunningTaskScope&) = delete;
    RunningTaskScope& operator=(const RunningTaskScope&) = delete;

private:
    RunningTaskMark m_before;
};

// Watches which task takes which of a render's values for writing (RenderSlots::slot and
// findMutable), so that a test of the frame's scheduling can see tasks of one stage share a
// value that one of them makes: the others would wait on it inside pool threads. None is
// installed in the program; the cost is one load per take.
class RenderSlotWatch {
public:
    virtual ~RenderSlotWatch() = default;
    // On the taking thread, after the set's lock is released. made: this take made the value.
    virtual void taken(const RenderSlots& set, std::type_index type, bool made,
                       const RunningTaskMark& by) = 0;

    static void install(RenderSlotWatch* watch) { s_installed.store(watch, std::memory_order_release); }
    static void note(const RenderSlots& set, std::type_index type, bool made) {
        if (RenderSlotWatch* watch = s_installed.load(std::memory_order_acquire))
            watch->taken(set, type, made, t_runningTask);
    }

private:
    static inline std::atomic<RenderSlotWatch*> s_installed{nullptr};
};

} // namespace lustrane
