/*
 * Builds a condition variable between processes from three named objects: a 4-byte waiter count in
 * shared memory, a mutex guarding it, and an event. A waiter raises the count, releases the
 * caller's lock, sleeps on the event and lowers the count again; notify sets the event just when
 * the count shows a waiter.
 */
#include "link/transport/NamedCondition.h"

#include "link/transport/InterProcessException.h"
#include "platform/NamedEvent.h"

#include <algorithm>
#include <limits>

namespace lustrane::link {

namespace {

// Checks the mapping and its size before handing out the pointer, which stays valid as long as the
// buffer keeps this mapping.
std::int32_t* countIn(IPCMemoryBuffer& buffer) {
    buffer.requireIntact();
    if (buffer.size() < 4)
        throw InterProcessException("IPC cannot map view of file");
    return reinterpret_cast<std::int32_t*>(buffer.data());
}

} // namespace

NamedCondition::NamedCondition(Create, const std::string& name)
    : m_waiterBuffer(std::make_unique<IPCMemoryBuffer>(name, std::string(), 4, false)) {
    m_waiterCount = countIn(*m_waiterBuffer);
    *m_waiterCount = 0;
    m_signalEvent = platform::NamedEvent::createOrOpen(name + "_signalEvent");
    if (!m_signalEvent)
        throw InterProcessException("Error creating event in NamedCondition");
    m_waitersLock = std::make_unique<NamedMutex>(NamedMutex::Create{}, name + "_waitersCountLock");
}

NamedCondition::NamedCondition(Open, const std::string& name)
    : m_waiterBuffer(std::make_unique<IPCMemoryBuffer>()) {
    m_waiterBuffer->reopen(name);
    // The count is left as found, since the peer may already be waiting; resetting it is the
    // creator's part.
    m_waiterCount = countIn(*m_waiterBuffer);
    m_signalEvent = platform::NamedEvent::open(name + "_signalEvent");
    if (!m_signalEvent)
        throw InterProcessException("Error opening event in NamedCondition");
    m_waitersLock = std::make_unique<NamedMutex>(NamedMutex::Open{}, name + "_waitersCountLock");
}

NamedCondition::~NamedCondition() = default;

bool NamedCondition::timed_wait(std::uint32_t milliseconds, IMutex& lock) {
    // The count lies in shared memory the peer can write: kept within range, never overflowed.
    m_waiterBuffer->requireIntact();
    {
        MutexLocker waiters(*m_waitersLock);
        const std::int32_t count = std::max(*m_waiterCount, 0);
        *m_waiterCount = count < std::numeric_limits<std::int32_t>::max() ? count + 1 : count;
    }
    // Released after the count went up, so a notifier that takes this lock next sees the waiter.
    // An event set before the wait below begins stays set and ends that wait at once.
    lock.unlock();
    const auto result = m_signalEvent->wait(milliseconds);
    // Runs after a timeout or failure too, or the count would stay too high; a damaged buffer is
    // left untouched.
    if (m_waiterBuffer->intact()) {
        MutexLocker waiters(*m_waitersLock);
        *m_waiterCount = *m_waiterCount > 0 ? *m_waiterCount - 1 : 0;
    }
    // Taken again before a throw too, so that the caller's own guard can release it.
    lock.lock();
    if (result == platform::NamedEvent::WaitResult::Failed)
        throw InterProcessException("Wait failed in NamedCondition::timed_wait");
    // False means the time ran out; true says that the event fired, not that the caller's own
    // condition holds.
    return result == platform::NamedEvent::WaitResult::Signalled;
}

void NamedCondition::notify() {
    std::int32_t count;
    m_waiterBuffer->requireIntact();
    {
        MutexLocker waiters(*m_waitersLock);
        count = *m_waiterCount;
    }
    if (count > 0)
        m_signalEvent->set();
}

void NamedCondition::setCreator(bool creator) {
    m_owner = creator;
    m_waiterBuffer->setCreator(creator);
}

} // namespace lustrane::link
