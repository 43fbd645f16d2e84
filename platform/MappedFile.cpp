#include "platform/MappedFile.h"

#include <cerrno>
#include <cstring>
#include <new>

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

namespace lustrane::platform {

namespace {

const char* notRegularText(mode_t mode) {
    return S_ISDIR(mode) ? "it is a folder" : "it is not a regular file";
}

} // namespace

MappedFile::~MappedFile() = default;

bool MappedFile::open(const std::string& path, bool) {
    m_bytes.reset();
    m_data = nullptr;
    m_size = 0;
    // A FIFO or device would block in open() or feed us for ever: only
    // regular files, checked before opening and again on what was opened.
    struct stat st;
    if (::stat(path.c_str(), &st) != 0) {
        m_error = std::strerror(errno);
        return false;
    }
    if (!S_ISREG(st.st_mode)) {
        m_error = notRegularText(st.st_mode);
        return false;
    }
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
    if (fd < 0) {
        m_error = std::strerror(errno);
        return false;
    }
    if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        m_error = notRegularText(st.st_mode);
        ::close(fd);
        return false;
    }
    // Read, not mapped: a file another process shortens while we read it is
    // then a short read for this file, not SIGBUS for the whole program.
    const std::size_t size = std::size_t(st.st_size);
    if (size > 0) {
        std::unique_ptr<std::uint8_t[]> bytes(new (std::nothrow) std::uint8_t[size]);
        if (!bytes) {
            m_error = std::strerror(ENOMEM);
            ::close(fd);
            return false;
        }
        std::size_t done = 0;
        while (done < size) {
            const ssize_t n = ::pread(fd, bytes.get() + done, size - done, off_t(done));
            if (n < 0 && errno == EINTR)
                continue;
            if (n <= 0) {
                m_error = n < 0 ? std::strerror(errno) : "it was shortened while it was read";
                ::close(fd);
                return false;
            }
            done += std::size_t(n);
        }
        m_bytes = std::move(bytes);
        m_data = m_bytes.get();
    }
    m_size = size;
    ::close(fd);
    return true;
}

void adviseLargePages(void* data, std::size_t size) {
    constexpr std::uintptr_t kLarge = std::uintptr_t(2) << 20;
    const std::uintptr_t begin = (reinterpret_cast<std::uintptr_t>(data) + kLarge - 1) & ~(kLarge - 1);
    const std::uintptr_t end = (reinterpret_cast<std::uintptr_t>(data) + size) & ~(kLarge - 1);
    if (end > begin)
        madvise(reinterpret_cast<void*>(begin), end - begin, MADV_HUGEPAGE);
}

} // namespace lustrane::platform
