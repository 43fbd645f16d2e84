#pragma once

#include <dirent.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <set>
#include <string>

namespace linktest {

// A name part of this test process, apart from every other run.
inline std::string uniqueKey() {
    static int counter = 0;
    return std::to_string(getpid() % 100000) + std::to_string(++counter);
}

inline std::set<std::string> shmEntriesContaining(const std::string& part) {
    std::set<std::string> names;
    if (DIR* d = opendir("/dev/shm")) {
        while (dirent* e = readdir(d))
            if (std::string(e->d_name).find(part) != std::string::npos)
                names.insert(e->d_name);
        closedir(d);
    }
    return names;
}

// Runs body in a child; its exit status, or -1 when it died.
template <class F> int inChild(F body) {
    const pid_t pid = fork();
    if (pid == 0)
        _exit(body());
    int status = 0;
    waitpid(pid, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

} // namespace linktest
