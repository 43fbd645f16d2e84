#include "platform/NamedMutex.h"

#include <cerrno>
#include <pthread.h>
#include <stdexcept>

namespace lustrane::platform {

namespace {

// Mutexes live in a name space of their own, apart from shared blocks.
std::string blockName(const std::string& name) { return "lustrane-mutex." + name; }

void initMutex(std::uint8_t* data) {
    auto* m = reinterpret_cast<pthread_mutex_t*>(data);
    pthread_mutexattr_t attr;
    pthread_mutexattr_init(&attr);
    pthread_mutexattr_setpshared(&attr, PTHREAD_PROCESS_SHARED);
    pthread_mutexattr_setrobust(&attr, PTHREAD_MUTEX_ROBUST);
    pthread_mutexattr_settype(&attr, PTHREAD_MUTEX_RECURSIVE);
    pthread_mutex_init(m, &attr);
    pthread_mutexattr_destroy(&attr);
}

pthread_mutex_t* handle(NamedSharedMemory& memory) { return reinterpret_cast<pthread_mutex_t*>(memory.data()); }

} // namespace

std::unique_ptr<NamedMutex> NamedMutex::createOrOpen(const std::string& name) {
    auto memory = NamedSharedMemory::createOrOpen(blockName(name), sizeof(pthread_mutex_t), initMutex);
    if (!memory || memory->size() < sizeof(pthread_mutex_t))
        return nullptr;
    return std::unique_ptr<NamedMutex>(new NamedMutex(std::move(memory)));
}

std::unique_ptr<NamedMutex> NamedMutex::open(const std::string& name) {
    auto memory = NamedSharedMemory::open(blockName(name));
    if (!memory || memory->size() < sizeof(pthread_mutex_t))
        return nullptr;
    return std::unique_ptr<NamedMutex>(new NamedMutex(std::move(memory)));
}

void NamedMutex::lock() {
    // A block a peer cut short would fault where the mutex lies.
    if (!m_memory->intact())
        throw std::runtime_error("The named mutex was cut short.");
    // A dead owner's lock passes to us; the data it guarded is as it left it.
    if (pthread_mutex_lock(handle(*m_memory)) == EOWNERDEAD)
        pthread_mutex_consistent(handle(*m_memory));
}

bool NamedMutex::tryLock() {
    if (!m_memory->intact())
        return false;
    const int r = pthread_mutex_trylock(handle(*m_memory));
    if (r == EOWNERDEAD) {
        pthread_mutex_consistent(handle(*m_memory));
        return true;
    }
    return r == 0;
}

void NamedMutex::unlock() {
    if (m_memory->intact())
        pthread_mutex_unlock(handle(*m_memory));
}

} // namespace lustrane::platform
