// Compares our shared objects in /dev/shm before and after a test run.
//
//   shared_objects_check save FILE      writes the names of ours there now
//   shared_objects_check compare FILE   fails on each object of ours that came since and that
//                                       no running process holds any more (and removes it)
//
// Only our own names count (the link's objects, the hand-over block, our mutexes, events and
// test blocks), so that other programs' objects never make the check fail; an object a
// running process still holds is in use, not left behind.

#include "link/transport/LinkNames.h"
#include "platform/NamedSharedMemory.h"

#include <chrono>
#include <cstdio>
#include <fstream>
#include <iostream>
#include <set>
#include <string>
#include <thread>

#include <dirent.h>

namespace {

bool ours(const std::string& name) {
    std::string rest;
    if (lustrane::link::isLinkObjectName(name, &rest))
        return !rest.empty() && rest[0] >= '0' && rest[0] <= '9';
    return name.rfind("lustrane-", 0) == 0 || name.rfind("Lustrane", 0) == 0;
}

std::set<std::string> oursNow() {
    std::set<std::string> names;
    if (DIR* dir = opendir("/dev/shm")) {
        while (const dirent* e = readdir(dir))
            if (ours(e->d_name))
                names.insert(e->d_name);
        closedir(dir);
    }
    return names;
}

std::set<std::string> comeSince(const std::set<std::string>& before) {
    std::set<std::string> since;
    for (const std::string& name : oursNow())
        if (!before.count(name))
            since.insert(name);
    return since;
}

int save(const char* path) {
    std::ofstream out(path, std::ios::trunc);
    for (const std::string& name : oursNow())
        out << name << '\n';
    out.close();
    return out ? 0 : 2;
}

int compare(const char* path) {
    std::ifstream in(path);
    if (!in) {
        std::cerr << "No snapshot in " << path << ": SharedObjects.Snapshot did not run.\n";
        return 2;
    }
    std::set<std::string> before;
    for (std::string line; std::getline(in, line);)
        if (!line.empty())
            before.insert(line);
    // A program that is just ending may still be closing its objects.
    std::set<std::string> since = comeSince(before);
    for (int i = 0; i < 50 && !since.empty(); ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        since = comeSince(before);
    }
    // Whatever no living process holds goes now: that is what was left behind.
    lustrane::platform::NamedSharedMemory::removeAbandoned(
        [&since](const std::string& name) { return since.count(name) != 0; });
    const std::set<std::string> held = comeSince(before);
    int left = 0;
    for (const std::string& name : since) {
        if (held.count(name)) {
            std::cout << "still held by a running process: /dev/shm/" << name << '\n';
        } else {
            std::cout << "left behind (now removed): /dev/shm/" << name << '\n';
            ++left;
        }
    }
    if (left > 0)
        std::cout << left << " shared objects were left behind by the tests.\n";
    return left > 0 ? 1 : 0;
}

} // namespace

int main(int argc, char** argv) {
    const std::string mode = argc == 3 ? argv[1] : "";
    if (mode == "save")
        return save(argv[2]);
    if (mode == "compare")
        return compare(argv[2]);
    std::cerr << "usage: shared_objects_check save|compare FILE\n";
    return 2;
}
