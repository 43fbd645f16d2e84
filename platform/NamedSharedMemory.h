#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

namespace lustrane::platform {

// A named block of memory shared between processes (POSIX shm_open + mmap,
// mode 0600). The name lives while any process holds it: a small hidden header
// counts the holders (with their pids, so a crashed holder is pruned) and the
// last one to close unlinks it. Only the visible part is handed out.
class NamedSharedMemory {
public:
    // The POSIX object name for a name: "/" + the name with every byte outside
    // [A-Za-z0-9._-] replaced by '_', and a short hash of the original appended
    // when anything was replaced or the name is long.
    static std::string posixName(const std::string& name);

    // Opens the block of that name or creates it with `size` visible bytes,
    // zeroed and then given to init (under the creation lock, before anyone
    // else can open it). An existing block keeps its original size. Null when
    // the system refuses.
    static std::unique_ptr<NamedSharedMemory>
    createOrOpen(const std::string& name, std::size_t size,
                 const std::function<void(std::uint8_t*)>& init = {});
    // Opens an existing block; null when none of that name is held.
    static std::unique_ptr<NamedSharedMemory> open(const std::string& name);

    // Removes the blocks of our own user whose POSIX name (without the "/")
    // matches and whose holders have all died, and those too small to hold
    // our header once a creator has had time to size them.
    static void removeAbandoned(const std::function<bool(const std::string&)>& match);
    // Removes the names of our own user's blocks that match, held or not: for a
    // process about to end at once whose peer has died.
    static void removeAllNamed(const std::function<bool(const std::string&)>& match);

    // The run mark of our own user's block of that POSIX name (without the "/"):
    // the LUSTRANE_RUN its creator ran with (at most 31 bytes), empty when it had
    // none or the object is not one of our blocks.
    static std::string runMarkOf(const std::string& posixName);

    ~NamedSharedMemory();
    NamedSharedMemory(const NamedSharedMemory&) = delete;
    NamedSharedMemory& operator=(const NamedSharedMemory&) = delete;

    std::uint8_t* data() const { return m_data; }
    std::size_t size() const { return m_size; }
    // True when this call created the block.
    bool created() const { return m_created; }
    // Whether the object still covers our whole mapping: a peer that shrank it
    // would turn the next access into SIGBUS. Check before every access.
    bool intact() const;

private:
    NamedSharedMemory() = default;
    static std::unique_ptr<NamedSharedMemory> attach(const std::string& name, bool mayCreate,
                                                     std::size_t size,
                                                     const std::function<void(std::uint8_t*)>& init);
    // Counts this process out of the holders, removing the name when it was the last.
    void releaseHold();
    // A process that ends through exit() without unwinding (as Qt does when its display
    // goes) still lets go of every block it holds; the mappings stay for threads still running.
    static void releaseAllAtExit();
    struct Holdings;
    static Holdings& holdings();
    void track();
    void untrack();

    std::string m_posixName;
    int m_fd = -1;
    void* m_mapping = nullptr;
    std::size_t m_mappingSize = 0;
    std::uint8_t* m_data = nullptr;
    std::size_t m_size = 0;
    bool m_created = false;
    int m_holderPid = 0;
    bool m_released = false;
    NamedSharedMemory* m_previous = nullptr;
    NamedSharedMemory* m_next = nullptr;
};

} // namespace lustrane::platform
