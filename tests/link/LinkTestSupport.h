#pragma once

#include "link/transport/LinkNames.h"
#include "platform/Process.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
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

inline long elapsedMs(std::chrono::steady_clock::time_point t) {
    return long(
        std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - t).count());
}

// In a child that plays the host: starts the program as its server on channel key, with
// settings and data inside home, on the given Qt platform, and its standard error in
// errorsPath when one is given. The program's id, or -1.
inline int startServerAsHost(const std::string& program, const std::string& key, const std::string& home,
                             const char* qtPlatform, const std::string& errorsPath = std::string()) {
    setenv("QT_QPA_PLATFORM", qtPlatform, 1);
    setenv("HOME", home.c_str(), 1);
    setenv("XDG_CONFIG_HOME", (home + "/config").c_str(), 1);
    setenv("XDG_DATA_HOME", (home + "/data").c_str(), 1);
    setenv("LUSTRANE_APPDATA", (home + "/appdata").c_str(), 1);
    setenv("ASAN_OPTIONS", "detect_leaks=0", 1);
    if (!errorsPath.empty()) {
        const int errors = open(errorsPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        if (errors < 0 || dup2(errors, 2) < 0)
            return -1;
    }
    return lustrane::platform::spawnProcess(program,
                                            {"-server:" + key, "-clientpid:" + std::to_string(getpid())});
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
