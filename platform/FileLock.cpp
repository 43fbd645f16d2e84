/*
 * Marks files as in use with flock and clears away those whose writer is gone. The kernel drops a
 * flock when the last descriptor of that open file is closed, also when a process is killed, so a
 * lock that can be taken means no holder is left. hold and removeUnheldFiles take the same
 * exclusive lock without waiting.
 */
#include "platform/FileLock.h"

#include <cerrno>
#include <ctime>

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace lustrane::platform {

FileLock::~FileLock() {
    release();
}

bool FileLock::hold(const std::string& path) {
    // A lock already held is given up first, even if the new one then cannot be had.
    release();
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
    if (fd < 0)
        return false;
    if (flock(fd, LOCK_EX | LOCK_NB) != 0) {
        ::close(fd);
        return false;
    }
    m_fd = fd;
    return true;
}

void FileLock::release() {
    if (m_fd >= 0)
        ::close(m_fd);
    m_fd = -1;
}

int removeUnheldFiles(const std::string& folder, bool (*matches)(const char* name), int minimumAgeSeconds) {
    DIR* dir = opendir(folder.c_str());
    if (!dir)
        return 0;
    const int dirFd = dirfd(dir);
    int removed = 0;
    while (dirent* e = readdir(dir)) {
        if (!matches(e->d_name))
            continue;
        // Not following links, and only regular files: nothing else is ours.
        const int fd = openat(dirFd, e->d_name, O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY | O_NOFOLLOW);
        if (fd < 0)
            continue;
        struct stat st;
        // The age check spares a file just created whose writer has not taken its lock yet.
        const bool candidate = fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_uid == geteuid() &&
                               std::time(nullptr) - st.st_mtime >= minimumAgeSeconds;
        if (candidate && flock(fd, LOCK_EX | LOCK_NB) == 0) {
            // Held by us now, so no live writer has it; the name must still be this file.
            struct stat now;
            // Comparing inode and device spares a new file that was renamed to this name after the
            // open.
            if (fstatat(dirFd, e->d_name, &now, AT_SYMLINK_NOFOLLOW) == 0 && now.st_ino == st.st_ino &&
                now.st_dev == st.st_dev && unlinkat(dirFd, e->d_name, 0) == 0)
                ++removed;
        }
        ::close(fd);
    }
    closedir(dir);
    return removed;
}

} // namespace lustrane::platform
