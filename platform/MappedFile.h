#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace lustrane::platform {

// A whole file mapped read-only, its pages mapped in at once (reading large
// images page by page costs more in faults than in copying).
class MappedFile {
public:
    MappedFile() = default;
    ~MappedFile();
    MappedFile(const MappedFile&) = delete;
    MappedFile& operator=(const MappedFile&) = delete;

    // False with errorText set when the file cannot be opened or mapped. An
    // empty file opens with size 0. Without populate, pages are mapped in as
    // they are touched, which suits reading a header and little else.
    bool open(const std::string& path, bool populate = true);

    const std::uint8_t* data() const { return m_data; }
    std::size_t size() const { return m_size; }
    const std::string& errorText() const { return m_error; }

private:
    const std::uint8_t* m_data = nullptr;
    std::size_t m_size = 0;
    std::string m_error;
};

// Asks for large pages over the whole 2 MiB pages inside [data, data + size)
// before they are first touched; a hint only.
void adviseLargePages(void* data, std::size_t size);

} // namespace lustrane::platform
