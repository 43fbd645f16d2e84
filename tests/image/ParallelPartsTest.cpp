/*
 * Runs ParallelParts over rectangles and index ranges and checks that the work is complete, not
 * repeated and correctly reported, also when the global QThreadPool is full. Callbacks may run on
 * several threads at once, so they count in atomics, take a mutex or write to separate pixels. The
 * last two tests change the pool's thread limit, which the whole process shares, so they wait for
 * the pool to drain and put the old limit back before they end.
 */
#include "image/ParallelParts.h"

#include "image/Image.h"
#include "image/RenderException.h"

#include <QThreadPool>

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <new>
#include <set>
#include <thread>
#include <vector>

using namespace lustrane;

TEST(ParallelParts, EveryPixelOnceThroughSubImageViews) {
    const Rect bounds(-7, 3, 250, 181);
    SingleChannelImage<ushort> counts(bounds);
    counts.fill(0);
    for (int n : {1, 2, 3, 7, 16, 33}) {
        std::atomic<int> calls{0};
        ParallelParts::forEachPart(
            bounds,
            [&](const Rect& part) {
                ++calls;
                // The view writes into the pixels of counts, with rows addressed by absolute y and
                // samples counted from 0 at part.left. The plain increment needs no lock as long
                // as parts do not overlap; after the six runs each pixel must hold 6.
                auto view = counts.subImage(part);
                for (int y = part.top; y < part.bottom; ++y) {
                    ushort* row = view->rowPtr(y);
                    for (int x = 0; x < part.width(); ++x)
                        ++row[x];
                }
            },
            n);
        EXPECT_LE(calls.load(), n);
    }
    for (int y = bounds.top; y < bounds.bottom; ++y)
        for (int x = bounds.left; x < bounds.right; ++x)
            ASSERT_EQ(counts.at(x, y), 6) << x << "," << y;
}

TEST(ParallelParts, SkipsEmptyPartsAndEmptyRects) {
    std::mutex m;
    std::set<std::pair<int, int>> seen;
    ParallelParts::forEachPart(
        Rect(0, 0, 2, 1),
        [&](const Rect& part) {
            EXPECT_FALSE(part.isEmpty());
            std::lock_guard<std::mutex> lock(m);
            for (int x = part.left; x < part.right; ++x)
                seen.insert({x, part.top});
        },
        8);
    EXPECT_EQ(seen.size(), 2u);
    // A plain int is enough because none of these calls may reach its callback: Rect(5, 5, 5, 100)
    // has no width and Rect(1, 1, 0, 9) a negative one.
    int calls = 0;
    ParallelParts::forEachPart(Rect(5, 5, 5, 100), [&](const Rect&) { ++calls; });
    ParallelParts::forEachRect({Rect(), Rect(1, 1, 0, 9)}, [&](const Rect&) { ++calls; });
    EXPECT_EQ(calls, 0);
    EXPECT_GE(ParallelParts::defaultPartCount(), 1);
}

TEST(ParallelParts, RethrowsTheFirstException) {
    const Rect bounds(0, 0, 400, 400);
    EXPECT_THROW(ParallelParts::forEachPart(
                     bounds,
                     [](const Rect& part) {
                         // One part throws while the others return normally; the exception must
                         // reach the caller with its type intact.
                         if (part.left == 0 && part.top == 0)
                             throw RenderAbortException();
                     },
                     8),
                 RenderAbortException);
    try {
        ParallelParts::forEachPart(
            bounds, [](const Rect&) { throw std::bad_alloc(); }, 8);
        FAIL();
    } catch (const std::bad_alloc&) {
    }
    // A single part runs on the calling thread and its exception passes straight through.
    EXPECT_THROW(ParallelParts::forEachPart(
                     bounds, [](const Rect&) { throw RenderException(); }, 1),
                 RenderException);
}

// Up to 16 outer parts each start a run of their own from the thread they are on. If an inner run
// depended on a free pool thread while all of them sat in outer parts, the test would hang.
TEST(ParallelParts, NestedCallsFromPoolThreadsComplete) {
    std::atomic<long> pixels{0};
    ParallelParts::forEachPart(
        Rect(0, 0, 64, 64),
        [&](const Rect& outer) {
            ParallelParts::forEachPart(
                outer, [&](const Rect& inner) { pixels += long(inner.width()) * inner.height(); }, 4);
        },
        16);
    EXPECT_EQ(pixels.load(), 64 * 64);
}

// A run that starts while every pool thread is busy still spreads once they come free.
TEST(ParallelParts, PoolThreadsThatComeFreeLaterJoinARun) {
    QThreadPool* pool = QThreadPool::globalInstance();
    const int threads = pool->maxThreadCount();
    pool->setMaxThreadCount(std::max(threads, 2));
    std::mutex mutex;
    std::condition_variable changed;
    bool released = false;
    for (int i = 0; i < pool->maxThreadCount(); ++i)
        pool->start([&] {
            std::unique_lock<std::mutex> lock(mutex);
            changed.wait(lock, [&] { return released; });
        });
    std::set<std::thread::id> workers;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    ParallelParts::forEachRect(Rect(0, 0, 8, 8).splitIntoStrips(8), [&](const Rect& strip) {
        std::unique_lock<std::mutex> lock(mutex);
        workers.insert(std::this_thread::get_id());
        // Sent before released is set, but the lock is still held, so a woken task cannot test the
        // flag until the unlock below.
        changed.notify_all();
        if (strip.top == 0) {
            // The pool's threads were all busy when the run began: free them.
            released = true;
            // The pool's tasks need this mutex to return from their wait; spinning with it held
            // would stall until the deadline.
            lock.unlock();
            while (pool->activeThreadCount() > 0 && std::chrono::steady_clock::now() < deadline)
                std::this_thread::yield();
            return;
        }
        // Every later part waits for a second thread to have taken a part.
        changed.wait_until(lock, deadline, [&] { return workers.size() > 1; });
    });
    // The tasks refer to mutex, changed and released on this stack, so they must have ended before
    // the test returns.
    pool->waitForDone();
    pool->setMaxThreadCount(threads);
    EXPECT_GT(workers.size(), 1u);
}

// Every index runs once, and the caller ticks after its own items and while it waits for a
// helper's, also on a pool of one thread that the caller itself holds.
TEST(ParallelParts, ForEachIndexRunsEveryIndexOnceAndTicksOnTheCaller) {
    QThreadPool* pool = QThreadPool::globalInstance();
    const int threads = pool->maxThreadCount();
    const auto run = [] {
        // Built at full size, since atomics cannot be moved when a vector grows.
        std::vector<std::atomic<int>> runs(9);
        std::atomic<int> ticks{0}, elsewhere{0};
        // Taken inside run, so the caller is a pool thread in one call and the test thread in the
        // other.
        const std::thread::id caller = std::this_thread::get_id();
        ParallelParts::forEachIndex(
            9,
            [&](int i) {
                std::this_thread::sleep_for(std::chrono::milliseconds(3));
                ++runs[static_cast<std::size_t>(i)];
            },
            [&] {
                ++ticks;
                if (std::this_thread::get_id() != caller)
                    ++elsewhere;
            },
            1);
        for (const auto& r : runs)
            EXPECT_EQ(r.load(), 1);
        EXPECT_GT(ticks.load(), 0);
        EXPECT_EQ(elsewhere.load(), 0);
    };
    for (const int poolThreads : {1, std::max(threads, 3)}) {
        SCOPED_TRACE(poolThreads);
        pool->waitForDone();
        pool->setMaxThreadCount(poolThreads);
        std::atomic<bool> ended{false};
        pool->start([&] {
            run();
            ended = true;
        });
        // With a limit of one, this task occupies the only pool thread and no helper can start, so
        // the caller has to run all nine items itself. A run that waited for a helper would fail
        // here after 20 seconds.
        EXPECT_TRUE(pool->waitForDone(20000));
        EXPECT_TRUE(ended.load());
        run();
    }
    pool->waitForDone();
    pool->setMaxThreadCount(threads);
}
