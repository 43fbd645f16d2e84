#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

namespace lustrane::platform {

// A regular file opened for reading, its bytes read where they are wanted (pread): a file
// shortened by another process is then a short read, never a fault. FIFOs and devices are
// refused before opening, so nothing blocks.
class RegularFile {
public:
    RegularFile() = default;
    ~RegularFile();
    RegularFile(const RegularFile&) = delete;
    RegularFile& operator=(const RegularFile&) = delete;

    // False with errorText set when the file cannot be opened or is not a regular file.
    bool open(const std::string& path);
    int descriptor() const { return m_fd; }
    // The size when it was opened.
    std::size_t size() const { return m_size; }
    const std::string& errorText() const { return m_error; }

    // Up to n bytes from offset on into buffer: fewer at the end of the file, -1 on an error.
    static long long readAt(int descriptor, std::uint64_t offset, void* buffer, std::size_t n);

private:
    int m_fd = -1;
    std::size_t m_size = 0;
    std::string m_error;
};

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
