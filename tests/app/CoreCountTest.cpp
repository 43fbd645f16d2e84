#include <gtest/gtest.h>

#include <QString>

#include <cstring>
#include <string>
#include <vector>

#include <sched.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

// The probe's line, run on the processors cpus alone.
std::string probeUnder(const std::vector<int>& cpus) {
    // Qt's off-screen platform keeps its screen objects to the end; that is not ours to report.
    std::vector<std::string> environment = {"ASAN_OPTIONS=detect_leaks=0"};
    for (char** e = environ; *e; ++e)
        if (std::strncmp(*e, "ASAN_OPTIONS=", 13) != 0)
            environment.emplace_back(*e);
    std::vector<char*> envp;
    for (std::string& e : environment)
        envp.push_back(e.data());
    envp.push_back(nullptr);
    int out[2];
    if (pipe(out) != 0)
        return "no pipe";
    const pid_t child = fork();
    if (child == 0) {
        cpu_set_t set;
        CPU_ZERO(&set);
        for (int cpu : cpus)
            CPU_SET(cpu, &set);
        dup2(out[1], STDOUT_FILENO);
        close(out[0]);
        close(out[1]);
        if (sched_setaffinity(0, sizeof set, &set) != 0)
            _exit(3);
        char* const argv[] = {const_cast<char*>(LUSTRANE_CORE_PROBE), nullptr};
        execve(LUSTRANE_CORE_PROBE, argv, envp.data());
        _exit(4);
    }
    close(out[1]);
    std::string text;
    char buffer[256];
    for (ssize_t n; (n = read(out[0], buffer, sizeof buffer)) > 0;)
        text.append(buffer, std::size_t(n));
    close(out[0]);
    int status = 0;
    waitpid(child, &status, 0);
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0)
        return "probe failed, status " + std::to_string(status);
    return text;
}

} // namespace

// Under taskset or a container's cpuset the machine still reports every core; the program must
// size its thread pool and its renders by the processors it is allowed to run on.
TEST(CoreCountTest, ThreadCountsFollowANarrowedAffinityMask) {
    cpu_set_t own;
    CPU_ZERO(&own);
    ASSERT_EQ(sched_getaffinity(0, sizeof own, &own), 0);
    std::vector<int> allowed;
    for (int cpu = 0; cpu < CPU_SETSIZE; ++cpu)
        if (CPU_ISSET(cpu, &own))
            allowed.push_back(cpu);
    if (allowed.size() < 2)
        GTEST_SKIP() << "one processor: nothing to narrow";
    // One processor, and two (not the first two, so the count is not a processor number).
    const std::vector<std::vector<int>> masks = {{allowed.back()}, {allowed.front(), allowed.back()}};
    for (const std::vector<int>& mask : masks) {
        const int n = int(mask.size());
        const std::string expected =
            "cores " + std::to_string(n) + " pool " + std::to_string(n) + " render " + std::to_string(n) + "\n";
        EXPECT_EQ(probeUnder(mask), expected) << n << " processors";
    }
}
