/*
 * Works out how many threads are worth running: the size of the process's affinity mask, lowered
 * by the tightest cgroup v2 CPU quota found between its own group and the root. The parsing
 * functions take their text or root folder as arguments, and readUsableCoreCount supplies the real
 * system paths. A result of 0 from the quota functions means no limit. usableCoreCount keeps its
 * first answer, so a mask or quota changed later goes unnoticed there.
 */
#include "platform/CoreCount.h"

#include <algorithm>
#include <fstream>
#include <sstream>

#include <sched.h>
#include <unistd.h>

namespace lustrane::platform {

namespace {

// A file that cannot be opened gives empty text, which quotaCores and unifiedGroup read as no
// limit and no group.
std::string fileText(const std::string& path) {
    std::ifstream in(path);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// The group path of the unified hierarchy: the "0::" line of /proc/self/cgroup.
std::string unifiedGroup(const std::string& selfCgroup) {
    std::istringstream lines(selfCgroup);
    std::string line;
    while (std::getline(lines, line))
        if (line.compare(0, 3, "0::") == 0)
            return line.substr(3);
    return std::string();
}

} // namespace

int quotaCores(const std::string& cpuMax) {
    std::istringstream in(cpuMax);
    std::string quota;
    long long period = 0;
    if (!(in >> quota >> period) || quota == "max" || period <= 0)
        return 0;
    long long q = 0;
    try {
        std::size_t used = 0;
        q = std::stoll(quota, &used);
        if (used != quota.size())
            return 0;
    } catch (...) {
        return 0;
    }
    if (q <= 0)
        return 0;
    // Rounded up: "150000 100000" gives (150000 + 99999) / 100000 = 2.
    const long long cores = (q + period - 1) / period;
    return int(std::min<long long>(cores, 1 << 20));
}

int cgroupQuotaCores(const std::string& root, const std::string& selfCgroup) {
    std::string group = unifiedGroup(selfCgroup);
    // The group is appended to root, so it must be absolute, and ".." would lead out of root.
    if (group.empty() || group[0] != '/' || group.find("..") != std::string::npos)
        return 0;
    int limit = 0;
    // Every group up to the root may cap the ones below it.
    for (;;) {
        const int cores = quotaCores(fileText(root + group + "/cpu.max"));
        if (cores > 0)
            limit = limit > 0 ? std::min(limit, cores) : cores;
        // "/a/b" is followed by "/a" and then "/", which is read too before the loop ends here.
        if (group.size() <= 1)
            break;
        const std::size_t slash = group.find_last_of('/');
        group = slash == 0 ? std::string("/") : group.substr(0, slash);
    }
    return limit;
}

int affinityCoreCount() {
    // Masks for machines of up to 8192 processors; a larger one is not cut, only not read.
    for (int size = 1024; size <= 8192; size *= 2) {
        cpu_set_t* set = CPU_ALLOC(size);
        if (!set)
            break;
        const std::size_t bytes = CPU_ALLOC_SIZE(size);
        CPU_ZERO_S(bytes, set);
        // The kernel refuses a mask smaller than its own, so a failure leads to a retry with twice
        // the size.
        const bool read = sched_getaffinity(0, bytes, set) == 0;
        const int count = read ? CPU_COUNT_S(bytes, set) : 0;
        CPU_FREE(set);
        if (read)
            return std::max(count, 1);
    }
    const long online = sysconf(_SC_NPROCESSORS_ONLN);
    return online > 0 ? int(online) : 1;
}

int readUsableCoreCount() {
    const int cores = affinityCoreCount();
    const int quota = cgroupQuotaCores("/sys/fs/cgroup", fileText("/proc/self/cgroup"));
    return std::max(1, quota > 0 ? std::min(cores, quota) : cores);
}

int usableCoreCount() {
    static const int count = readUsableCoreCount();
    return count;
}

} // namespace lustrane::platform
