/*
 * Builds an event that processes share by name out of a mutex, a condition and a flag kept in a
 * NamedSharedMemory block. The flag is the real state and is touched under the mutex; the
 * condition just wakes a waiter to look at it. Both set and wait check that the block still has
 * its full size before they touch the mutex, since memory beyond the end of a shortened object
 * faults.
 */
#include "platform/NamedEvent.h"

#include <cerrno>
#include <ctime>
#include <pthread.h>

namespace lustrane::platform {

namespace {

struct EventBlock {
    pthread_mutex_t mutex;
    pthread_cond_t cond;
    // A flag, not a count: two sets before a wait let one wait through.
    int signalled;
};

std::string blockName(const std::string& name) {
    return "lustrane-event." + name;
}

void initEvent(std::uint8_t* data) {
    auto* e = reinterpret_cast<EventBlock*>(data);
    pthread_mutexattr_t ma;
    pthread_mutexattr_init(&ma);
    pthread_mutexattr_setpshared(&ma, PTHREAD_PROCESS_SHARED);
    pthread_mutexattr_setrobust(&ma, PTHREAD_MUTEX_ROBUST);
    pthread_mutex_init(&e->mutex, &ma);
    pthread_mutexattr_destroy(&ma);
    pthread_condattr_t ca;
    pthread_condattr_init(&ca);
    pthread_condattr_setpshared(&ca, PTHREAD_PROCESS_SHARED);
    // Must be the clock wait takes its deadline from; it also keeps changes of the system time out
    // of the timeout.
    pthread_condattr_setclock(&ca, CLOCK_MONOTONIC);
    pthread_cond_init(&e->cond, &ca);
    pthread_condattr_destroy(&ca);
    e->signalled = 0;
}

EventBlock* block(NamedSharedMemory& m) {
    return reinterpret_cast<EventBlock*>(m.data());
}

bool lockBlock(EventBlock* e) {
    const int r = pthread_mutex_lock(&e->mutex);
    // The lock is ours although its owner died. Unlocking without marking it consistent would make
    // the mutex unusable for everyone.
    if (r == EOWNERDEAD)
        return pthread_mutex_consistent(&e->mutex) == 0;
    return r == 0;
}

// An existing block keeps its creator's size, so one too small for an EventBlock is turned down.
std::unique_ptr<NamedSharedMemory> checked(std::unique_ptr<NamedSharedMemory> m) {
    if (!m || m->size() < sizeof(EventBlock))
        return nullptr;
    return m;
}

} // namespace

std::unique_ptr<NamedEvent> NamedEvent::createOrOpen(const std::string& name) {
    auto m = checked(NamedSharedMemory::createOrOpen(blockName(name), sizeof(EventBlock), initEvent));
    return m ? std::unique_ptr<NamedEvent>(new NamedEvent(std::move(m))) : nullptr;
}

std::unique_ptr<NamedEvent> NamedEvent::open(const std::string& name) {
    auto m = checked(NamedSharedMemory::open(blockName(name)));
    return m ? std::unique_ptr<NamedEvent>(new NamedEvent(std::move(m))) : nullptr;
}

bool NamedEvent::set() {
    EventBlock* e = block(*m_memory);
    if (!m_memory->intact() || !lockBlock(e))
        return false;
    e->signalled = 1;
    pthread_cond_signal(&e->cond);
    pthread_mutex_unlock(&e->mutex);
    return true;
}

NamedEvent::WaitResult NamedEvent::wait(std::uint32_t milliseconds) {
    EventBlock* e = block(*m_memory);
    timespec deadline;
    clock_gettime(CLOCK_MONOTONIC, &deadline);
    deadline.tv_sec += milliseconds / 1000;
    deadline.tv_nsec += long(milliseconds % 1000) * 1000000L;
    // tv_nsec must stay below one second: 1500 ms from 10.7 s gives 11 s and 1200000000 ns,
    // carried to 12 s and 200000000 ns.
    if (deadline.tv_nsec >= 1000000000L) {
        deadline.tv_sec += 1;
        deadline.tv_nsec -= 1000000000L;
    }
    if (!m_memory->intact() || !lockBlock(e))
        return WaitResult::Failed;
    WaitResult result = WaitResult::TimedOut;
    // A wakeup may be spurious, or another waiter may have taken the flag, so the flag is tested
    // again. The deadline is absolute, so repeated waits do not extend it.
    for (;;) {
        if (e->signalled) {
            e->signalled = 0;
            result = WaitResult::Signalled;
            break;
        }
        const int r = pthread_cond_timedwait(&e->cond, &e->mutex, &deadline);
        if (r == EOWNERDEAD) {
            pthread_mutex_consistent(&e->mutex);
        } else if (r == ETIMEDOUT) {
            // A set may have come in between the timeout and regaining the mutex; it still counts.
            if (e->signalled) {
                e->signalled = 0;
                result = WaitResult::Signalled;
            }
            break;
        } else if (r != 0) {
            result = WaitResult::Failed;
            break;
        }
    }
    pthread_mutex_unlock(&e->mutex);
    return result;
}

} // namespace lustrane::platform
