#pragma once

#include <memory>
#include <mutex>
#include <string>

namespace lustrane::platform {
class NamedMutex;
}

namespace lustrane::link {

class IMutex {
public:
    virtual void lock() = 0;
    virtual void unlock() = 0;
    virtual ~IMutex() = default;
};

// A mutex shared with the peer process by name. Recursive for its owner
// thread; granted to the next waiter when its owner died.
class NamedMutex : public IMutex {
public:
    struct Create {};
    struct Open {};
    NamedMutex(Create, const std::string& name); // throws "Cannot create NamedMutex"
    NamedMutex(Open, const std::string& name);   // throws "Cannot open NamedMutex"
    ~NamedMutex() override;
    void lock() override;
    void unlock() override;

private:
    std::unique_ptr<platform::NamedMutex> m_mutex;
};

// The process-local lock of one proxy; the owning thread may take it again.
class Mutex : public IMutex {
public:
    void lock() override { m_mutex.lock(); }
    void unlock() override { m_mutex.unlock(); }

private:
    std::recursive_mutex m_mutex;
};

class MutexLocker {
public:
    explicit MutexLocker(IMutex& m) : m_mutex(m) { m_mutex.lock(); }
    ~MutexLocker() { m_mutex.unlock(); }
    MutexLocker(const MutexLocker&) = delete;
    MutexLocker& operator=(const MutexLocker&) = delete;

private:
    IMutex& m_mutex;
};

} // namespace lustrane::link
