// Compares a test run's shared objects in /dev/shm before and after the run.
//
//   shared_objects_check save FILE      writes the names of ours there now
//   shared_objects_check compare FILE   fails on each object of this run that came since and
//                                       that no running process holds any more (and removes it)
//   shared_objects_check leave NAME     makes a block of that name and ends without closing it
//   shared_objects_check remove NAME    removes the block of that name, held or not
//
// A run is told by its mark, LUSTRANE_RUN, which every test of the run inherits and which each
// block records from its creator's environment. Only our names with this run's mark count, so
// that objects of other programs, of a window run by hand or of another run on the same machine
// never make the check fail; an object a running process still holds is in use, not left behind.
// leave and remove are for the check's own test.

#include "link/transport/LinkNames.h"
#include "platform/NamedSharedMemory.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <set>
#include <string>
#include <thread>

#include <dirent.h>
#include <unistd.h>

namespace {

using lustrane::platform::NamedSharedMemory;

bool ourName(const std::string& name) {
    std::string rest;
    if (lustrane::link::isLinkObjectName(name, &rest))
        return !rest.empty() && rest[0] >= '0' && rest[0] <= '9';
    return name.rfind("lustrane-", 0) == 0 || name.rfind("Lustrane", 0) == 0;
}

std::set<std::string> oursNow() {
    std::set<std::string> names;
    if (DIR* dir = opendir("/dev/shm")) {
        while (const dirent* e = readdir(dir))
            if (ourName(e->d_name))
                names.insert(e->d_name);
        closedir(dir);
    }
    return names;
}

// This run's objects that came since the snapshot.
std::set<std::string> comeSince(const std::set<std::string>& before, const std::string& mark) {
    std::set<std::string> since;
    for (const std::string& name : oursNow())
        if (!before.count(name) && NamedSharedMemory::runMarkOf(name) == mark)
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

int compare(const char* path, const std::string& mark) {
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
    std::set<std::string> since = comeSince(before, mark);
    for (int i = 0; i < 50 && !since.empty(); ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        since = comeSince(before, mark);
    }
    // Whatever no living process holds goes now: that is what was left behind.
    NamedSharedMemory::removeAbandoned([&since](const std::string& name) { return since.count(name) != 0; });
    const std::set<std::string> held = comeSince(before, mark);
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

int leaveBlock(const std::string& name) {
    auto block = NamedSharedMemory::createOrOpen(name, 64);
    if (!block)
        return 2;
    std::cout << NamedSharedMemory::posixName(name).substr(1) << '\n' << std::flush;
    _exit(0); // no destructor: the block stays with a dead holder, as after a crash
}

int removeBlock(const std::string& name) {
    const std::string posix = NamedSharedMemory::posixName(name).substr(1);
    const bool there = oursNow().count(posix) != 0;
    NamedSharedMemory::removeAllNamed([&posix](const std::string& n) { return n == posix; });
    return there ? 0 : 3;
}

} // namespace

int main(int argc, char** argv) {
    const std::string mode = argc == 3 ? argv[1] : "";
    if (mode == "leave")
        return leaveBlock(argv[2]);
    if (mode == "remove")
        return removeBlock(argv[2]);
    const char* mark = std::getenv("LUSTRANE_RUN");
    if ((mode == "save" || mode == "compare") && (!mark || !*mark)) {
        std::cerr << "LUSTRANE_RUN is not set: CTest gives every test of the run its mark.\n";
        return 2;
    }
    if (mode == "save")
        return save(argv[2]);
    if (mode == "compare")
        return compare(argv[2], std::string(mark).substr(0, 31)); // as long as a block keeps it
    std::cerr << "usage: shared_objects_check save|compare FILE, leave|remove NAME\n";
    return 2;
}
