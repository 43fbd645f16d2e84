#include "render/PoolThreadsBack.h"

#include <QSemaphore>
#include <QThread>
#include <QThreadPool>

#include <gtest/gtest.h>

#include <atomic>

namespace lustrane::test {
namespace {

// A pool thread that has reported its work done may still be on its way back to the pool; a stage
// started then would find the pool full.
TEST(PoolThreadsBack, WaitsForAThreadOnItsWayBack) {
    QThreadPool* pool = QThreadPool::globalInstance();
    pool->waitForDone();
    PoolThreadsBack threads;
    std::atomic<bool> reported{false};
    pool->start(QRunnable::create([&reported] {
        reported = true;
        QThread::msleep(20);
    }));
    while (!reported)
        QThread::yieldCurrentThread();
    threads.wait();
    EXPECT_EQ(pool->activeThreadCount(), 0);
}

// Work that kept pool threads busy before is not waited for.
TEST(PoolThreadsBack, LeavesWorkThatWasThereBefore) {
    QThreadPool* pool = QThreadPool::globalInstance();
    pool->waitForDone();
    QSemaphore release;
    std::atomic<bool> running{false};
    pool->start(QRunnable::create([&] {
        running = true;
        release.acquire();
    }));
    while (!running)
        QThread::yieldCurrentThread();
    PoolThreadsBack threads;
    threads.wait();
    EXPECT_EQ(pool->activeThreadCount(), 1);
    release.release();
    pool->waitForDone();
}

} // namespace
} // namespace lustrane::test
