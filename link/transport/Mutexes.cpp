/*
 * Forwards the link's named mutex to the platform one; both constructors throw when they get no
 * object, so lock and unlock can use the pointer without a test.
 */
#include "link/transport/Mutexes.h"

#include "platform/NamedMutex.h"

#include <stdexcept>

namespace lustrane::link {

NamedMutex::NamedMutex(Create, const std::string& name) : m_mutex(platform::NamedMutex::createOrOpen(name)) {
    if (!m_mutex)
        throw std::runtime_error("Cannot create NamedMutex");
}

NamedMutex::NamedMutex(Open, const std::string& name) : m_mutex(platform::NamedMutex::open(name)) {
    if (!m_mutex)
        throw std::runtime_error("Cannot open NamedMutex");
}

// Defined here because the header only declares platform::NamedMutex, and unique_ptr needs the
// complete type to delete it.
NamedMutex::~NamedMutex() = default;

void NamedMutex::lock() {
    m_mutex->lock();
}

void NamedMutex::unlock() {
    m_mutex->unlock();
}

} // namespace lustrane::link
