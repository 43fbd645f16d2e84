// The host dies while threads of this process are inside the link: requests waiting for their
// answers and a serve waiting for the host's next record, as a window's renders and its final
// render's output writes are, while the main thread's watch and poll find the host gone.

#include "LinkApplication.h"
#include "LinkTestSupport.h"
#include "ScriptedPlugin.h"

#include "image/Image.h"
#include "link/RemoteHostAdapter.h"
#include "platform/Process.h"

#include <gtest/gtest.h>

#include <QCoreApplication>

#include <atomic>
#include <chrono>
#include <csignal>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

using namespace lustrane;
using namespace lustrane::link;
using linktest::ensureApplication;
using linktest::linkObjectsOfKey;
using linktest::processState;
using linktest::ScriptedPlugin;

namespace {

using Steady = std::chrono::steady_clock;

struct HostRun {
    pid_t parent = -1; // the host's parent: reaps it at once, or never while the test looks
    pid_t host = -1;
};

// Starts the host under a parent of its own; the host serves tiles until its dieAt-th,
// where it dies before answering.
HostRun startHost(const std::string& key, bool reaped, int dieAt) {
    int report[2];
    if (pipe(report) != 0)
        return {};
    const pid_t test = getpid();
    HostRun run;
    run.parent = fork();
    if (run.parent == 0) {
        // Should the test itself die, nothing of it waits on.
        prctl(PR_SET_PDEATHSIG, SIGKILL);
        const pid_t host = fork();
        if (host == 0) {
            prctl(PR_SET_PDEATHSIG, SIGKILL);
            close(report[0]);
            ScriptedPlugin plugin(key, getpid());
            const pid_t self = getpid();
            if (write(report[1], &self, sizeof self) != ssize_t(sizeof self))
                _exit(2);
            close(report[1]);
            if (!plugin.connectTo(test))
                _exit(2);
            plugin.image = std::make_shared<VTImageBuffer>(Rect(0, 0, 400, 400), 1, 4);
            plugin.inputTileHook = [dieAt](int tile, bool answered) {
                if (tile == dieAt && !answered)
                    raise(SIGKILL);
            };
            plugin.serveUntil([] { return false; }, 20000);
            _exit(4);
        }
        close(report[0]);
        close(report[1]);
        if (host > 0 && reaped)
            waitpid(host, nullptr, 0);
        for (;;)
            pause();
    }
    close(report[1]);
    if (run.parent > 0 && read(report[0], &run.host, sizeof run.host) != ssize_t(sizeof run.host))
        run.host = -1;
    close(report[0]);
    return run;
}

void endHostRun(const HostRun& run) {
    if (run.parent > 0) {
        kill(run.parent, SIGKILL);
        waitpid(run.parent, nullptr, 0);
    }
    // Its zombie, orphaned, is ours to reap now.
    if (run.host > 0) {
        kill(run.host, SIGKILL);
        waitpid(run.host, nullptr, 0);
    }
}

} // namespace

TEST(HostDeathTest, ThreadsInsideTheLinkWhenTheHostDiesReapedOrNot) {
    ensureApplication();
    // The host's zombie, orphaned when its parent is killed, comes back to us to reap.
    struct Reaper {
        Reaper() { prctl(PR_SET_CHILD_SUBREAPER, 1); }
        ~Reaper() { prctl(PR_SET_CHILD_SUBREAPER, 0); }
    } reaper;
    constexpr int kRounds = 8;
    const auto start = Steady::now();
    for (int round = 0; round < kRounds; ++round) {
        if (round >= 4 && linktest::elapsedMs(start) > 8000)
            break; // bounded in time as well as in count
        const bool reaped = round % 2 == 0;
        const int dieAt = 3 + 5 * round;
        SCOPED_TRACE("round " + std::to_string(round) + (reaped ? " reaped" : " unreaped"));
        const std::string key = linktest::uniqueKey() + "7";
        const HostRun run = startHost(key, reaped, dieAt);
        ASSERT_GT(run.host, 0) << "the host did not start";

        int said = 0;
        std::atomic<bool> lastResort{false};
        std::vector<std::string> ends;
        {
            auto adapter = std::make_unique<RemoteHostAdapter>(QString::fromStdString(key), run.host);
            adapter->setResponseWaits(50, 20000);
            // The poll's liveness test competes with the watch.
            adapter->setHostSilenceMs(50);
            QObject::connect(adapter.get(), &RemoteHostAdapter::hostGone, [&said] { ++said; });
            adapter->watchHost([&lastResort](int) { lastResort = true; });

            std::mutex endsMutex;
            const auto ended = [&](const std::string& how) {
                std::lock_guard<std::mutex> lock(endsMutex);
                ends.push_back(how);
            };
            std::vector<std::thread> threads;
            for (int i = 0; i < 2; ++i)
                threads.emplace_back([&, i] {
                    msgReadScaledInputPixels m{};
                    m.selector = selReadScaledInputPixels;
                    m.rect = WireRect{0, 100, 100 * i, 100 * i + 100};
                    m.rowBytes = 400;
                    m.bytesPerChannel = 1;
                    m.channels = 4;
                    try {
                        for (int n = 0; n < 10000; ++n)
                            adapter->sendRequestAwaitResponse<msgReadScaledInputPixelsResponse>(m);
                        ended("fetches ran out");
                    } catch (const std::exception& e) {
                        ended(e.what());
                    }
                });
            // A serve that waits on the host's channel, as an output write waits for its answer.
            threads.emplace_back([&] {
                const auto t = Steady::now();
                try {
                    while ((!adapter->isBroken() || adapter->processMessage(0)) &&
                           linktest::elapsedMs(t) < 15000)
                        adapter->processMessage(100);
                    ended("served");
                } catch (const std::exception& e) {
                    ended(e.what());
                }
            });
            const auto allEnded = [&] {
                std::lock_guard<std::mutex> lock(endsMutex);
                return ends.size() == threads.size();
            };
            const auto t = Steady::now();
            while (linktest::elapsedMs(t) < 10000 && (said == 0 || !allEnded()))
                QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
            for (std::thread& thread : threads)
                thread.join();
            // Anything queued late would say it a second time.
            QCoreApplication::processEvents(QEventLoop::AllEvents, 100);
            // The window paints on until it closes: its display correction must not throw
            // through the painter, and leaves the pixels as they are.
            Image<uchar> picture(PixelFormat{0, 3, false, 1, 1, 3}, Rect(0, 0, 8, 8));
            picture.fillRect(10, picture.bounds());
            std::vector<uchar> argb(8 * 8 * 4, 7);
            EXPECT_NO_THROW(adapter->colorCorrectForDisplay(picture, nullptr, argb.data()));
            EXPECT_NO_THROW(adapter->colorCorrectForDisplay(picture, nullptr, nullptr));
            EXPECT_EQ(picture.rowPtr(7)[23], 10);
            EXPECT_EQ(argb[0], 7);
        }
        const char hostState = processState(run.host);
        const std::set<std::string> left = linkObjectsOfKey(key);
        endHostRun(run);

        EXPECT_EQ(said, 1) << "the host's death is said once";
        EXPECT_FALSE(lastResort) << "the run's end came in order";
        EXPECT_EQ(hostState, reaped ? 0 : 'Z') << "the host's state after the run";
        ASSERT_EQ(ends.size(), 3u);
        for (const std::string& how : ends)
            EXPECT_TRUE(how == "The remote process is not running." || how == "Coms are broken" ||
                        how == "served")
                << how;
        EXPECT_TRUE(left.empty()) << left.size() << " objects of the run left, such as "
                                  << (left.empty() ? std::string() : *left.begin());
    }
}
