#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

namespace lustrane::platform {

// A whole regular file's bytes, read into memory at once: a file shortened
// by another process while we read it is an error for that file, never a
// fault on a mapped page later.
class MappedFile {
public:
    MappedFile() = default;
    ~MappedFile();
    MappedFile(const MappedFile&) = delete;
    MappedFile& operator=(const MappedFile&) = delete;

    // False with errorText set when the file cannot be opened or read, is not
    // a regular file (FIFOs are refused before opening, so nothing blocks) or
    // shrinks while it is read. An empty file opens with size 0. The second
    // argument is kept for callers that only want a header.
    bool open(const std::string& path, bool populate = true);

    const std::uint8_t* data() const { return m_data; }
    std::size_t size() const { return m_size; }
    const std::string& errorText() const { return m_error; }

private:
    std::unique_ptr<std::uint8_t[]> m_bytes;
    const std::uint8_t* m_data = nullptr;
    std::size_t m_size = 0;
    std::string m_error;
};

// Asks for large pages over the whole 2 MiB pages inside [data, data + size)
// before they are first touched; a hint only.
void adviseLargePages(void* data, std::size_t size);

} // namespace lustrane::platform
