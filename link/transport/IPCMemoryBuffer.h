#pragma once

#include <cstdint>
#include <memory>
#include <string>

namespace lustrane::platform {
class NamedSharedMemory;
}

namespace lustrane::link {

// A named shared block whose first int32 holds the size of the payload that
// follows. The creator names it tag + name (+ "." + counter when growable);
// the opener maps a name the peer sent.
class IPCMemoryBuffer {
public:
    // Opener: empty until reopen().
    IPCMemoryBuffer();
    // Creator.
    IPCMemoryBuffer(std::string tag, std::string name, std::int32_t size, bool growable);
    ~IPCMemoryBuffer();
    IPCMemoryBuffer(const IPCMemoryBuffer&) = delete;
    IPCMemoryBuffer& operator=(const IPCMemoryBuffer&) = delete;

    void map();
    // Opener only: drop the mapping held, then map name.
    void reopen(const std::string& name);
    // Creator only: re-create larger (under the next name when growable).
    bool grow(std::int32_t size);
    void release();

    std::uint8_t* data() const;
    std::int32_t size() const;
    // Whether the peer left the block its full size; call before each access,
    // a shrunk block faults (SIGBUS) where it is touched.
    bool intact() const;
    // Throws the link's mapping error unless intact().
    void requireIntact() const;
    const std::string& currentName() const { return m_currentName; }
    bool isCreator() const { return m_creator; }
    void setCreator(bool creator) { m_creator = creator; }

private:
    bool m_growable = false;
    std::string m_currentName;
    std::string m_tag;
    std::int32_t m_size = 0;
    bool m_creator = false;
    std::string m_name;
    std::int32_t m_counter = 0;
    std::unique_ptr<platform::NamedSharedMemory> m_memory;
};

} // namespace lustrane::link
