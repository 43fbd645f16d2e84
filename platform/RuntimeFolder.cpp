/*
 * Gives the process a private runtime folder when the environment names none: a path is built from
 * TMPDIR and the effective user, the folder is made or checked, and only then is the variable set.
 * It changes the environment with setenv, so it has to run before other threads read it.
 */
#include "platform/RuntimeFolder.h"

#include <cerrno>
#include <cstdlib>
#include <vector>

#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

namespace lustrane::platform {

namespace {

std::string userName() {
    std::vector<char> buffer(16384);
    passwd entry{};
    passwd* found = nullptr;
    if (getpwuid_r(geteuid(), &entry, buffer.data(), buffer.size(), &found) == 0 && found && found->pw_name &&
        *found->pw_name)
        return found->pw_name;
    // A user id without a passwd entry, common in containers, still gets a stable folder: id 1000
    // gives "runtime-1000".
    return std::to_string(geteuid());
}

// Another user's folder, or a link planted where ours should be, is never taken.
bool ownPrivateFolder(const std::string& path) {
    if (mkdir(path.c_str(), 0700) != 0 && errno != EEXIST)
        return false;
    struct stat st {};
    // lstat looks at the link itself, so a link to a folder fails S_ISDIR.
    if (lstat(path.c_str(), &st) != 0 || !S_ISDIR(st.st_mode) || st.st_uid != geteuid())
        return false;
    return (st.st_mode & 07777) == 0700 || chmod(path.c_str(), 0700) == 0;
}

} // namespace

std::string privateRuntimeFolder(const std::string& base) {
    std::string root = base.empty() ? std::string("/tmp") : base;
    while (root.size() > 1 && root.back() == '/')
        root.pop_back();
    return root + "/runtime-" + userName();
}

bool providePrivateRuntimeFolder() {
    const char* set = std::getenv("XDG_RUNTIME_DIR");
    if (set && *set)
        return true;
    const char* tmp = std::getenv("TMPDIR");
    const std::string path = privateRuntimeFolder(tmp ? tmp : "");
    if (!ownPrivateFolder(path))
        return false;
    return setenv("XDG_RUNTIME_DIR", path.c_str(), 1) == 0;
}

} // namespace lustrane::platform
