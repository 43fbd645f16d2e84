/*
 * Maps a named shared block and keeps a 4-byte size word in front of the payload. The creator's
 * constructor maps at once, and grow() releases and maps again. An opener holds nothing until
 * reopen() gives it a name, then takes its size from the word. Failures to map are thrown as
 * InterProcessException, and m_memory is set last, so data() is null and size() is 0 while nothing
 * is mapped.
 */
#include "link/transport/IPCMemoryBuffer.h"

#include "link/transport/InterProcessException.h"
#include "platform/NamedSharedMemory.h"

#include <cstring>

namespace lustrane::link {

namespace {
constexpr std::size_t kSizeWord = 4;
}

IPCMemoryBuffer::IPCMemoryBuffer() = default;

IPCMemoryBuffer::IPCMemoryBuffer(std::string tag, std::string name, std::int32_t size, bool growable)
    : m_growable(growable), m_tag(std::move(tag)), m_size(size), m_creator(true), m_name(std::move(name)) {
    map();
}

IPCMemoryBuffer::~IPCMemoryBuffer() {
    release();
}

void IPCMemoryBuffer::map() {
    if (m_creator) {
        m_currentName = m_tag + m_name;
        if (m_growable)
            m_currentName += "." + std::to_string(m_counter++);
        // A negative size would turn into a huge std::size_t in the sum below.
        if (m_size < 0)
            throw InterProcessException("IPC cannot create file mapping");
        const std::size_t wanted = std::size_t(m_size) + kSizeWord;
        auto memory = platform::NamedSharedMemory::createOrOpen(m_currentName, wanted);
        // A name the peer still holds comes back with its first size: too
        // small a block must not be taken for the one asked for.
        if (!memory || memory->size() < wanted)
            throw InterProcessException("IPC cannot create file mapping");
        const std::int32_t sizeWord = m_size;
        std::memcpy(memory->data(), &sizeWord, kSizeWord);
        m_memory = std::move(memory);
        return;
    }
    auto memory = platform::NamedSharedMemory::open(m_currentName);
    if (!memory)
        throw InterProcessException("IPC cannot create file mapping");
    // The word must fit before it is read; this also keeps size() - kSizeWord below from wrapping
    // round.
    if (memory->size() < kSizeWord)
        throw InterProcessException("IPC cannot map view of file");
    std::int32_t sizeWord = 0;
    std::memcpy(&sizeWord, memory->data(), kSizeWord);
    // The size word is the peer's: it must describe the block we really hold.
    if (sizeWord < 0 || std::size_t(sizeWord) > memory->size() - kSizeWord)
        throw InterProcessException("IPC cannot map view of file");
    m_size = sizeWord;
    m_memory = std::move(memory);
}

void IPCMemoryBuffer::reopen(const std::string& name) {
    if (m_creator)
        return;
    // Pointers taken from data() earlier are stale from here on, even if the new mapping fails.
    release();
    m_size = 0;
    m_currentName = name;
    map();
}

bool IPCMemoryBuffer::grow(std::int32_t size) {
    if (!m_creator || size <= m_size)
        return false;
    // A growable block gets a new name from map(), "x.0" and then "x.1", so currentName() has to
    // be read again afterwards. The old payload is not carried over.
    release();
    m_size = size;
    map();
    return true;
}

void IPCMemoryBuffer::release() {
    m_memory.reset();
}

std::uint8_t* IPCMemoryBuffer::data() const {
    return m_memory ? m_memory->data() + kSizeWord : nullptr;
}

std::int32_t IPCMemoryBuffer::size() const {
    return m_memory ? m_size : 0;
}

bool IPCMemoryBuffer::intact() const {
    return m_memory && m_memory->intact();
}

void IPCMemoryBuffer::requireIntact() const {
    if (!intact())
        throw InterProcessException("IPC cannot map view of file");
}

} // namespace lustrane::link
