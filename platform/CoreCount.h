#pragma once

#include <string>

namespace lustrane::platform {

// How many threads the process can keep busy: the processors of its affinity mask (taskset,
// a container's cpuset), lowered by a cgroup v2 CPU quota ("cpu.max") of its group or any
// group above it, at least 1. Read once, on first use, for the whole run.
int usableCoreCount();

// The same, read afresh now.
int readUsableCoreCount();

// The processors of the affinity mask alone (at least 1).
int affinityCoreCount();

// The smallest quota in whole processors (rounded up) of the cgroup v2 group named in
// selfCgroup (the text of /proc/self/cgroup) and the groups above it under root; 0 when none
// of them sets one.
int cgroupQuotaCores(const std::string& root, const std::string& selfCgroup);

// Whole processors (rounded up) of one "cpu.max" text ("quota period" or "max period");
// 0 when it sets no limit or cannot be read.
int quotaCores(const std::string& cpuMax);

} // namespace lustrane::platform
