/*
 * Reads, writes and deletes files named by recorded paths, with the root folder put in front. The
 * file operations first walk from the root to the parent folder, one descriptor per component,
 * then act on the last name relative to that descriptor, so a folder swapped for a link in between
 * cannot redirect them. The walk's outcome becomes a Removal value or plain false. Nothing is kept
 * between calls; the root comes from uninstallEnvironment() each time.
 */
#include "uninstaller/RootFolder.h"

#include "uninstaller/PathComponents.h"
#include "uninstaller/UninstallEnvironment.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdlib>

namespace {

// Owns one descriptor, so the early returns below need no cleanup; -1 means it holds none. Copying
// is deleted because two owners would close the same number twice, the second time perhaps hitting
// a file opened since.
class FileDescriptor {
public:
    explicit FileDescriptor(int fd = -1) : m_fd(fd) {}
    ~FileDescriptor() {
        if (m_fd >= 0)
            ::close(m_fd);
    }
    FileDescriptor(const FileDescriptor&) = delete;
    FileDescriptor& operator=(const FileDescriptor&) = delete;
    void reset(int fd) {
        if (m_fd >= 0)
            ::close(m_fd);
        m_fd = fd;
    }
    int get() const { return m_fd; }

private:
    int m_fd;
};

enum class Walk { Opened, Missing, Refused };

// Opens the folder that holds the last component of `recorded`, one component
// at a time and never through a link.
Walk openParent(const std::string& recorded, FileDescriptor& parent, std::string& name) {
    if (!isPlainAbsolutePath(recorded))
        return Walk::Refused;
    const PathComponents path(recorded);
    // Without components the path names the root itself, which leaves no last name to act on.
    if (path.size() == 0)
        return Walk::Refused;
    // The root alone may be a link, as O_NOFOLLOW is left out here; the components below it must
    // be real folders.
    parent.reset(::open(uninstallEnvironment().root.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (parent.get() < 0)
        return Walk::Missing;
    const auto& components = path.components();
    // Stops one short of the end: for /opt/app/tool it opens opt, then app, and hands back tool in
    // name without checking that it exists.
    for (size_t i = 0; i + 1 < components.size(); ++i) {
        const int fd =
            ::openat(parent.get(), components[i].c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        // A link or a plain file in the middle fails with an error other than ENOENT, so it counts
        // as Refused, as does a folder we may not open.
        if (fd < 0)
            return errno == ENOENT ? Walk::Missing : Walk::Refused;
        parent.reset(fd);
    }
    name = components.back();
    return Walk::Opened;
}

// Removes what recorded names, never through a link. A folder named where a file is expected goes
// only when it is empty; where a folder is expected, anything else is refused.
Removal removeUnderRoot(const std::string& recorded, bool folderExpected) {
    FileDescriptor parent;
    std::string name;
    const Walk walk = openParent(recorded, parent, name);
    if (walk != Walk::Opened)
        return walk == Walk::Missing ? Removal::Absent : Removal::Refused;
    struct stat info;
    // Looks at the entry itself, so a link to a folder is no folder here: it is unlinked like a
    // file and its target stays.
    if (::fstatat(parent.get(), name.c_str(), &info, AT_SYMLINK_NOFOLLOW) != 0)
        return errno == ENOENT ? Removal::Absent : Removal::Failed;
    if (folderExpected && !S_ISDIR(info.st_mode))
        return Removal::Refused;
    // unlinkat takes a folder only with AT_REMOVEDIR, and then only an empty one; a full folder
    // ends as Failed.
    const int flags = S_ISDIR(info.st_mode) ? AT_REMOVEDIR : 0;
    if (::unlinkat(parent.get(), name.c_str(), flags) != 0)
        return errno == ENOENT ? Removal::Absent : Removal::Failed;
    return Removal::Removed;
}

} // namespace

std::string recordedPathOf(const std::string& root, const std::string& realPath) {
    char resolved[PATH_MAX];
    // realPath is compared with the resolved root, so links in the root's own path do no harm.
    // With root /mnt/sys, /mnt/sys/usr/bin/tool becomes /usr/bin/tool. A root that does not exist
    // gives the empty string.
    if (!::realpath(root.c_str(), resolved))
        return std::string();
    const PathComponents rootPath(resolved);
    const PathComponents path(realPath);
    if (!path.isAbsolute() || !isWithin(path, rootPath))
        return std::string();
    PathComponents rest("/");
    for (size_t i = rootPath.size(); i < path.size(); ++i)
        rest.append(path.components()[i]);
    return rest.toString();
}

bool isPlainAbsolutePath(const std::string& recorded) {
    // A NUL is refused because c_str() would end the name there, and the system would see another
    // path than the one checked.
    if (recorded.empty() || recorded[0] != '/' || recorded.find('\0') != std::string::npos)
        return false;
    const PathComponents path(recorded);
    return std::none_of(path.components().begin(), path.components().end(),
                        [](const std::string& c) { return c == "." || c == ".."; });
}

Removal removeFileUnderRoot(const std::string& recorded) {
    return removeUnderRoot(recorded, false);
}

Removal removeFolderUnderRoot(const std::string& recorded) {
    return removeUnderRoot(recorded, true);
}

bool existsUnderRoot(const std::string& recorded, bool* isFolder) {
    FileDescriptor parent;
    std::string name;
    if (openParent(recorded, parent, name) != Walk::Opened)
        return false;
    struct stat info;
    if (::fstatat(parent.get(), name.c_str(), &info, AT_SYMLINK_NOFOLLOW) != 0)
        return false;
    if (isFolder)
        *isFolder = S_ISDIR(info.st_mode);
    return true;
}

bool readFileUnderRoot(const std::string& recorded, std::string& bytes) {
    FileDescriptor parent;
    std::string name;
    if (openParent(recorded, parent, name) != Walk::Opened)
        return false;
    // O_NONBLOCK keeps the open from waiting on a FIFO without a writer; the S_ISREG test then
    // turns such an entry away.
    FileDescriptor file(::openat(parent.get(), name.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK));
    struct stat info;
    if (file.get() < 0 || ::fstat(file.get(), &info) != 0 || !S_ISREG(info.st_mode))
        return false;
    // Earlier content goes only once the file is open. A read error later leaves a partial text
    // behind, so callers must look at the result first.
    bytes.clear();
    char buffer[65536];
    for (;;) {
        const ssize_t got = ::read(file.get(), buffer, sizeof buffer);
        if (got < 0) {
            if (errno == EINTR)
                continue;
            return false;
        }
        if (got == 0)
            return true;
        bytes.append(buffer, static_cast<size_t>(got));
    }
}

namespace {

bool writeAll(int fd, const std::string& bytes) {
    size_t done = 0;
    while (done < bytes.size()) {
        // One write may take fewer bytes than asked; the next round goes on from done.
        const ssize_t wrote = ::write(fd, bytes.data() + done, bytes.size() - done);
        if (wrote < 0) {
            if (errno == EINTR)
                continue;
            return false;
        }
        done += static_cast<size_t>(wrote);
    }
    return true;
}

} // namespace

bool writeFileUnderRoot(const std::string& recorded, const std::string& bytes) {
    FileDescriptor parent;
    std::string name;
    if (openParent(recorded, parent, name) != Walk::Opened)
        return false;
    struct stat old;
    const bool existed = ::fstatat(parent.get(), name.c_str(), &old, AT_SYMLINK_NOFOLLOW) == 0;
    if (existed && !S_ISREG(old.st_mode))
        return false;
    // The temporary file sits in the same folder because a rename cannot cross file systems. For
    // registry.ini and process 412 it is .registry.ini.new-412; O_EXCL makes the write fail if
    // that name is taken.
    const std::string temporary = "." + name + ".new-" + std::to_string(::getpid());
    FileDescriptor file(::openat(parent.get(), temporary.c_str(),
                                 O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0644));
    if (file.get() < 0)
        return false;
    bool ok = writeAll(file.get(), bytes);
    // The owner is set before the mode, since a change of owner can clear the set-id bits.
    if (ok && existed) {
        // The user's hive stays the user's when root rewrites it; when that
        // cannot be kept, the content still counts more than the owner.
        if (::fchown(file.get(), old.st_uid, old.st_gid) == 0 || old.st_uid == ::geteuid())
            ::fchmod(file.get(), old.st_mode & 07777);
    }
    // The content must reach the disk before the rename, or a crash could leave the final name on
    // an incomplete file.
    ok = ok && ::fsync(file.get()) == 0;
    file.reset(-1);
    if (ok && ::renameat(parent.get(), temporary.c_str(), parent.get(), name.c_str()) == 0)
        return true;
    ::unlinkat(parent.get(), temporary.c_str(), 0);
    return false;
}

bool appendLineUnderRoot(const std::string& recorded, const std::string& line) {
    FileDescriptor parent;
    std::string name;
    if (openParent(recorded, parent, name) != Walk::Opened)
        return false;
    FileDescriptor file(
        ::openat(parent.get(), name.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0644));
    return file.get() >= 0 && writeAll(file.get(), line + "\n");
}

bool folderWritableBy(const std::string& recorded, uid_t uid, gid_t gid, const std::vector<gid_t>& groups) {
    FileDescriptor parent;
    std::string name;
    if (openParent(recorded, parent, name) != Walk::Opened)
        return false;
    struct stat info;
    if (::fstatat(parent.get(), name.c_str(), &info, AT_SYMLINK_NOFOLLOW) != 0 || !S_ISDIR(info.st_mode))
        return false;
    // This answers for the process's effective ids, not for uid, and also covers what the bits
    // don't show, such as a read-only mount.
    if (::faccessat(parent.get(), name.c_str(), W_OK | X_OK, AT_EACCESS | AT_SYMLINK_NOFOLLOW) != 0)
        return false;
    if (uid == 0)
        return true;
    // The first class that matches decides, as in the system's own check: the owner of a folder
    // with mode 0577 gets false, though everyone else may write.
    if (info.st_uid == uid)
        return (info.st_mode & S_IWUSR) != 0;
    if (info.st_gid == gid || std::find(groups.begin(), groups.end(), info.st_gid) != groups.end())
        return (info.st_mode & S_IWGRP) != 0;
    return (info.st_mode & S_IWOTH) != 0;
}
