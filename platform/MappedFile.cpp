/*
 * Reads regular files with pread, and gives a hint about large pages for big buffers. RegularFile
 * checks and owns the descriptor; MappedFile opens one for the length of its own open call, copies
 * the content into a heap buffer and lets the descriptor go. Despite its name MappedFile maps
 * nothing, so its data stays valid whatever later happens to the file.
 */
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

RegularFile::~RegularFile() {
    if (m_fd >= 0)
        ::close(m_fd);
}

bool RegularFile::open(const std::string& path) {
    if (m_fd >= 0)
        ::close(m_fd);
    // Reset before the checks, so a failed open leaves no descriptor and size 0.
    m_fd = -1;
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
    // The path may have come to name a FIFO since the stat; O_NONBLOCK keeps this open from
    // waiting for a writer.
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
    m_fd = fd;
    m_size = std::size_t(st.st_size);
    return true;
}

long long RegularFile::readAt(int descriptor, std::uint64_t offset, void* buffer, std::size_t n) {
    std::size_t done = 0;
    while (done < n) {
        // pread may deliver less than asked, so the loop goes on from done until n bytes or the
        // end of the file.
        const ssize_t got = ::pread(descriptor, static_cast<char*>(buffer) + done, n - done, off_t(offset + done));
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0)
            return -1;
        if (got == 0)
            break;
        done += std::size_t(got);
    }
    return (long long)done;
}

MappedFile::~MappedFile() = default;

bool MappedFile::open(const std::string& path, bool) {
    // The old bytes are freed even if this open fails, so pointers from an earlier data() end
    // here.
    m_bytes.reset();
    m_data = nullptr;
    m_size = 0;
    RegularFile file;
    if (!file.open(path)) {
        m_error = file.errorText();
        return false;
    }
    // Read, not mapped: a file another process shortens while we read it is
    // then a short read for this file, not SIGBUS for the whole program.
    const std::size_t size = file.size();
    if (size > 0) {
        std::unique_ptr<std::uint8_t[]> bytes(new (std::nothrow) std::uint8_t[size]);
        if (!bytes) {
            m_error = std::strerror(ENOMEM);
            return false;
        }
        const long long got = RegularFile::readAt(file.descriptor(), 0, bytes.get(), size);
        if (got < 0 || std::size_t(got) < size) {
            m_error = got < 0 ? std::strerror(errno) : "it was shortened while it was read";
            return false;
        }
        m_bytes = std::move(bytes);
        m_data = m_bytes.get();
    }
    // Set last, so size() stays 0 after a failure; for an empty file data() stays null.
    m_size = size;
    return true;
}

void adviseLargePages(void* data, std::size_t size) {
    constexpr std::uintptr_t kLarge = std::uintptr_t(2) << 20;
    // The start is rounded up and the end down to 2 MiB: data at 0x300000 with size 0x600000 gives
    // 0x400000 to 0x800000. A range without a whole large page gives end <= begin and no call.
    const std::uintptr_t begin = (reinterpret_cast<std::uintptr_t>(data) + kLarge - 1) & ~(kLarge - 1);
    const std::uintptr_t end = (reinterpret_cast<std::uintptr_t>(data) + size) & ~(kLarge - 1);
    if (end > begin)
        madvise(reinterpret_cast<void*>(begin), end - begin, MADV_HUGEPAGE);
}

} // namespace lustrane::platform
