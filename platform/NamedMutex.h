#pragma once

#include "platform/NamedSharedMemory.h"

#include <memory>
#include <string>

namespace lustrane::platform {

// A mutex shared between processes by name: a process-shared, robust,
// recursive pthread mutex in a shared block of its own. Recursive for its
// owner thread, and granted to the next waiter when the owner dies.
class NamedMutex {
public:
    // Null when the system refuses.
    static std::unique_ptr<NamedMutex> createOrOpen(const std::string& name);
    // Null when no mutex of that name exists.
    static std::unique_ptr<NamedMutex> open(const std::string& name);

    void lock();
    bool tryLock();
    void unlock();

private:
    explicit NamedMutex(std::unique_ptr<NamedSharedMemory> memory) : m_memory(std::move(memory)) {}
    std::unique_ptr<NamedSharedMemory> m_memory;
};

// Holds a NamedMutex for a scope.
class NamedMutexLocker {
public:
    explicit NamedMutexLocker(NamedMutex& m) : m_mutex(m) { m_mutex.lock(); }
    ~NamedMutexLocker() { m_mutex.unlock(); }
    NamedMutexLocker(const NamedMutexLocker&) = delete;
    NamedMutexLocker& operator=(const NamedMutexLocker&) = delete;

private:
    NamedMutex& m_mutex;
};

} // namespace lustrane::platform
