#pragma once

#include "link/transport/IPCMemoryBuffer.h"
#include "link/transport/Mutexes.h"

#include <cstdint>
#include <memory>
#include <string>

namespace lustrane::platform {
class NamedEvent;
}

namespace lustrane::link {

// A condition variable between processes: a shared waiter count, its lock,
// and an auto-reset event. One notify wakes at most one waiter.
class NamedCondition {
public:
    struct Create {};
    struct Open {};
    NamedCondition(Create, const std::string& name);
    NamedCondition(Open, const std::string& name);
    ~NamedCondition();

    // The caller holds lock; it is released only while waiting.
    bool timed_wait(std::uint32_t milliseconds, IMutex& lock);
    void notify();
    void setCreator(bool creator);
    bool isCreator() const { return m_owner; }

private:
    std::unique_ptr<IPCMemoryBuffer> m_waiterBuffer;
    std::unique_ptr<platform::NamedEvent> m_signalEvent;
    std::unique_ptr<NamedMutex> m_waitersLock;
    std::int32_t* m_waiterCount = nullptr;
    bool m_owner = false;
};

} // namespace lustrane::link
