#pragma once

#include "link/transport/LinkNames.h"

#include <dirent.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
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

// The link's objects in /dev/shm made for channel key: a plain substring
// would also catch another test process's names that hold the same digits.
inline std::set<std::string> linkObjectsOfKey(const std::string& key) {
    std::set<std::string> names;
    if (DIR* d = opendir("/dev/shm")) {
        while (dirent* e = readdir(d)) {
            const std::string name = e->d_name;
            std::string rest;
            if (lustrane::link::isLinkObjectName(name, &rest) && rest.compare(0, key.size(), key) == 0 &&
                (rest.size() == key.size() || rest[key.size()] < '0' || rest[key.size()] > '9'))
                names.insert(name);
        }
        closedir(d);
    }
    return names;
}

// The state letter of a process in /proc ('Z' for a zombie), or 0 when it has gone.
inline char processState(pid_t pid) {
    char path[32];
    std::snprintf(path, sizeof path, "/proc/%d/stat", int(pid));
    std::ifstream stat(path);
    std::string line;
    if (!std::getline(stat, line))
        return 0;
    const std::size_t paren = line.rfind(')');
    return paren != std::string::npos && paren + 2 < line.size() ? line[paren + 2] : 0;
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
