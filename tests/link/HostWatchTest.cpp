#include "link/HostWatch.h"
#include "platform/Process.h"
#include "platform/TerminationSignals.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <csignal>
#include <thread>

#include <sys/wait.h>
#include <unistd.h>

using namespace lustrane;
using lustrane::link::HostWatch;

namespace {

using Clock = std::chrono::steady_clock;

long msSince(Clock::time_point t) {
    return long(std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - t).count());
}

template <class P> bool waitFor(P done, int ms) {
    const auto t = Clock::now();
    while (!done() && msSince(t) < ms)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    return done();
}

} // namespace

// The host's death and a termination signal are seen at once, well within the grace,
// from the watch's own thread; when nothing ends the program after that, the last
// resort comes once the grace has passed, and only then.
TEST(HostWatchTest, TheHostsDeathOrASignalIsNoticedAtOnceAndTheLastResortFollowsTheGrace) {
    enum Ending { HostKilled, Terminated };
    for (const Ending ending : {HostKilled, Terminated}) {
        SCOPED_TRACE(int(ending));
        const pid_t host = fork();
        if (host == 0) {
            pause();
            _exit(0);
        }
        ASSERT_GT(host, 0);
        std::atomic<int> noticed{0}, lastResort{0};
        std::atomic<long> noticedAfter{-1}, lastResortAfter{-1};
        Clock::time_point start;
        {
            HostWatch watch(
                host,
                [&](int status) {
                    noticedAfter = msSince(start);
                    noticed = status;
                },
                [&](int status) {
                    lastResortAfter = msSince(start);
                    lastResort = status;
                },
                20, 1200);
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
            EXPECT_EQ(noticed, 0) << "the host lives";
            start = Clock::now();
            if (ending == HostKilled) {
                kill(host, SIGKILL);
            } else {
                installTerminationSignalFlag();
                raise(SIGTERM);
            }
            ASSERT_TRUE(waitFor([&] { return lastResort != 0; }, 3000));
            EXPECT_EQ(noticed, ending == HostKilled ? 1 : 128 + SIGTERM);
            EXPECT_EQ(lastResort, int(noticed));
            // Well inside the grace, so a loaded machine's late wake-up cannot pass for the last resort.
            EXPECT_LT(noticedAfter, 800);
            EXPECT_GE(lastResortAfter, 1200);
        }
        removeTerminationSignalFlag();
        resetTerminationSignal();
        kill(host, SIGKILL);
        waitpid(host, nullptr, 0);
    }

    // A watch that goes while all is well calls neither.
    std::atomic<int> calls{0};
    {
        HostWatch watch(
            getpid(), [&](int) { ++calls; }, [&](int) { ++calls; }, 20, 100);
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    EXPECT_EQ(calls, 0);
}
