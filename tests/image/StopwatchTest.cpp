/*
 * Drives a Stopwatch through a counter moved by hand, so elapsed times can be checked exactly,
 * then checks the real counter for order alone. Tests on the fake counter set the shared g_now
 * before they build the watch and advance it between calls.
 */
#include "image/Stopwatch.h"

#include <gtest/gtest.h>

using namespace lustrane;

namespace {

std::int64_t g_now = 0;
std::int64_t fakeCounter() {
    return g_now;
}

// 1000 counts per millisecond.
Stopwatch makeFake() {
    return Stopwatch(&fakeCounter, 1000000);
}

} // namespace

TEST(Stopwatch, AccumulatesRunningIntervalsInWholeMilliseconds) {
    g_now = 5000;
    Stopwatch w = makeFake();
    EXPECT_FALSE(w.running());
    EXPECT_EQ(w.elapsedMs(), 0);

    w.start();
    g_now += 3999;
    EXPECT_EQ(w.elapsedMs(), 3); // truncated
    w.stop();
    EXPECT_FALSE(w.running());
    g_now += 100000;
    EXPECT_EQ(w.elapsedMs(), 3); // frozen while stopped

    w.start(); // resumes
    g_now += 2001;
    // 3999 and 2001 counts make 6000, or 6 ms. Cutting each interval to whole milliseconds before
    // adding would give 3 + 2 = 5.
    EXPECT_EQ(w.elapsedMs(), 6);
    w.stop();
    w.stop(); // second stop changes nothing
    g_now += 50000;
    EXPECT_EQ(w.elapsedMs(), 6);
}

TEST(Stopwatch, StartWhileRunningRestartsFromZero) {
    g_now = 0;
    Stopwatch w = makeFake();
    w.start();
    g_now += 7000;
    w.stop();
    w.start();
    g_now += 5000;
    EXPECT_EQ(w.elapsedMs(), 12);
    // Unlike a start after a stop, this one drops the 12 ms gathered so far.
    w.start();
    EXPECT_EQ(w.elapsedMs(), 0);
    g_now += 2500;
    EXPECT_EQ(w.elapsedMs(), 2);
}

TEST(Stopwatch, ResetClearsAndRestartsARunningInterval) {
    g_now = 0;
    Stopwatch w = makeFake();
    w.start();
    g_now += 4000;
    w.stop();
    w.reset();
    EXPECT_FALSE(w.running());
    EXPECT_EQ(w.elapsedMs(), 0);

    w.start();
    g_now += 9000;
    w.reset();
    EXPECT_TRUE(w.running());
    EXPECT_EQ(w.elapsedMs(), 0);
    g_now += 1500;
    EXPECT_EQ(w.elapsedMs(), 1);
}

TEST(Stopwatch, SlowCounterStillDivides) {
    g_now = 0;
    // Ten counts a second is less than one per millisecond, so a whole-number divisor would come
    // out as 0. The 25 expected below corresponds to a divisor of 1.
    Stopwatch w(&fakeCounter, 10);
    w.start();
    g_now += 25;
    EXPECT_EQ(w.elapsedMs(), 25);
}

TEST(Stopwatch, RealCounterIsMonotonicAndFreezesWhenStopped) {
    Stopwatch w;
    EXPECT_EQ(w.elapsedMs(), 0);
    w.start();
    std::int64_t previous = 0;
    for (int i = 0; i < 1000; ++i) {
        const std::int64_t e = w.elapsedMs();
        ASSERT_GE(e, previous);
        previous = e;
    }
    w.stop();
    const std::int64_t frozen = w.elapsedMs();
    // Time may pass between the last reading and the stop, so equality cannot be asked for.
    EXPECT_GE(frozen, previous);
    for (int i = 0; i < 100; ++i)
        ASSERT_EQ(w.elapsedMs(), frozen);
}
