/*
 * Exercises named events, process handles and shared memory blocks across real process boundaries,
 * with forked children and a spawned shell as the other side. A forked child shares only the name
 * with its parent and opens its own handle by it. Results come back as an exit status or as what
 * is left in /dev/shm.
 */
#include "platform/NamedEvent.h"
#include "platform/NamedSharedMemory.h"
#include "platform/Process.h"

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <string>
#include <thread>

#include <dirent.h>
#include <sys/wait.h>
#include <unistd.h>

using namespace lustrane::platform;

namespace {

// The process id keeps runs side by side apart. Call it before fork: a child calling it would get
// a different name.
std::string eventAndProcessUniqueName(const char* tag) {
    return std::string("lustrane-test-") + tag + std::to_string(getpid());
}

// Matches any part of a file name, and also answers false when /dev/shm cannot be opened.
bool shmHas(const std::string& part) {
    bool found = false;
    if (DIR* d = opendir("/dev/shm")) {
        while (dirent* e = readdir(d))
            found = found || std::string(e->d_name).find(part) != std::string::npos;
        closedir(d);
    }
    return found;
}

std::int64_t msSince(std::chrono::steady_clock::time_point t) {
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - t)
        .count();
}

} // namespace

TEST(NamedEventTest, SetStaysUntilOneWaitTakesItAndOtherProcessesWake) {
    const std::string name = eventAndProcessUniqueName("event");
    EXPECT_EQ(NamedEvent::open(name), nullptr);
    auto event = NamedEvent::createOrOpen(name);
    ASSERT_TRUE(event);
    auto t = std::chrono::steady_clock::now();
    EXPECT_EQ(event->wait(100), NamedEvent::WaitResult::TimedOut);
    // msSince drops fractions of a millisecond; the bound of 95 leaves some slack below the 100
    // asked for.
    EXPECT_GE(msSince(t), 95);
    EXPECT_TRUE(event->set());
    EXPECT_EQ(event->wait(0), NamedEvent::WaitResult::Signalled);
    EXPECT_EQ(event->wait(0), NamedEvent::WaitResult::TimedOut) << "auto-reset";

    // The child's delay gives the parent time to be blocked in wait before the event is set.
    // Waking in under 2000 ms, well short of the 5000 ms limit, shows that the set ended the wait.
    const pid_t child = fork();
    if (child == 0) {
        auto other = NamedEvent::open(name);
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        // _exit keeps the forked copy from running the parent's exit handlers or going on with the
        // remaining tests.
        _exit(other && other->set() ? 0 : 1);
    }
    t = std::chrono::steady_clock::now();
    EXPECT_EQ(event->wait(5000), NamedEvent::WaitResult::Signalled);
    EXPECT_LT(msSince(t), 2000);
    int status = 0;
    waitpid(child, &status, 0);
    EXPECT_EQ(status, 0);
}

TEST(ProcessTest, LivenessFollowsTheProcessAndSpawnTakesArgumentsAsTheyAre) {
    EXPECT_EQ(ProcessHandle::open(0), nullptr);
    auto self = ProcessHandle::open(currentProcessId());
    ASSERT_TRUE(self);
    EXPECT_TRUE(self->isAlive());

    // A shell would expand these; the vector form hands them over untouched.
    const int pid = spawnProcess("/bin/sh", {"-c", "test \"$0\" = '$HOME;*' && sleep 0.2", "$HOME;*"});
    // sh takes the argument after the script as $0, so the script compares it with the literal
    // text. Only a match reaches the sleep, which keeps the child alive for the checks below.
    ASSERT_GT(pid, 0);
    auto child = ProcessHandle::open(pid);
    ASSERT_TRUE(child);
    EXPECT_TRUE(child->isAlive());
    const auto t = std::chrono::steady_clock::now();
    // Nothing here calls waitpid, so isAlive has to turn false without the test's help. The five
    // second limit turns a failure into a failed check instead of a hang.
    while (child->isAlive() && msSince(t) < 5000)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    EXPECT_FALSE(child->isAlive()) << "our child is reaped, not left a zombie";
    EXPECT_EQ(spawnProcess("/no/such/program", {}), -1);
}

TEST(NamedSharedMemoryTest, DeadHoldersArePrunedOnCloseAndAbandonedBlocksRemoved) {
    const std::string name = eventAndProcessUniqueName("pruned");
    const std::string abandoned = eventAndProcessUniqueName("abandoned");
    // We and a child hold the first block; the child dies without closing it.
    auto mine = NamedSharedMemory::createOrOpen(name, 64);
    const pid_t child = fork();
    if (child == 0) {
        auto a = NamedSharedMemory::open(name);
        auto b = NamedSharedMemory::createOrOpen(abandoned, 64);
        // SIGKILL cannot be caught, so neither the destructors of a and b nor any exit handler
        // runs.
        raise(SIGKILL);
    }
    waitpid(child, nullptr, 0);
    ASSERT_TRUE(shmHas(name));
    // Our close is the last living one: the dead holder does not keep it.
    mine.reset();
    EXPECT_FALSE(shmHas(name));
    ASSERT_TRUE(shmHas(abandoned));
    // The filter confines the sweep to this test's block. It receives the name without a leading
    // slash, and this name has no characters that need replacing, so a plain comparison works.
    NamedSharedMemory::removeAbandoned([&](const std::string& n) { return n == abandoned; });
    EXPECT_FALSE(shmHas(abandoned));

    // A block held by a living process survives the sweep.
    auto held = NamedSharedMemory::createOrOpen(abandoned, 64);
    NamedSharedMemory::removeAbandoned([&](const std::string& n) { return n == abandoned; });
    EXPECT_TRUE(shmHas(abandoned));
}
