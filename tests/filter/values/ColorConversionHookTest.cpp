/*
 * Tests how colour conversion behaves when the filter service that links it to the host is
 * destroyed while other threads are converting. A gated host holds one conversion open, so the
 * first test can prove that destruction waits for it and that later conversions only copy. The
 * second test leaves the gate open and creates and destroys services repeatedly under constant
 * load.
 */
#include "TestSupport.h"

#include "filter/values/ColorConversion.h"
#include "filter/GeneralFilter.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <future>
#include <mutex>
#include <thread>
#include <vector>

using namespace lustrane;
using namespace lustrane::test;

namespace {
// A host whose conversion can be held open, as a slow host link would.
class GatedHost : public FakeHost {
public:
    void convertColor(int fromSpace, const std::uint16_t* from, int toSpace, std::uint16_t* to) override {
        // Counted atomically because several threads may convert at once. The plain counter of
        // FakeHost is left untouched.
        calls.fetch_add(1);
        {
            std::unique_lock<std::mutex> lock(m_mutex);
            entered = true;
            m_changed.notify_all();
            // Waiting releases the mutex, so waitUntilEntered() and open() can take it meanwhile.
            // Both kinds of waiter share one condition variable, hence notify_all and a predicate
            // for each.
            m_changed.wait(lock, [this] { return !gated; });
        }
        (void)fromSpace;
        (void)toSpace;
        for (int i = 0; i < 4; ++i)
            to[i] = static_cast<std::uint16_t>(255 - from[i]);
    }
    void waitUntilEntered() {
        std::unique_lock<std::mutex> lock(m_mutex);
        m_changed.wait(lock, [this] { return entered; });
    }
    void open() {
        std::lock_guard<std::mutex> lock(m_mutex);
        gated = false;
        m_changed.notify_all();
    }

    std::atomic<int> calls{0};
    bool gated = true;
    bool entered = false;

private:
    std::mutex m_mutex;
    std::condition_variable m_changed;
};
} // namespace

TEST(ColorConversionHook, ServiceOutlivesConversionsRunningThroughIt) {
    registerFakeEffects();
    ScopedEnvironment env;
    GatedHost host;
    IGeneralFilter* service = createGeneralFilter(&host, 0);
    ASSERT_TRUE(service);

    // A render thread is inside the host's conversion...
    std::uint16_t converted[4] = {10, 20, 30, 0};
    std::thread render([&] { convertColor(0, converted, 2, converted); });
    // Without this the service could be destroyed before the render thread reaches the host, and
    // there would be nothing to wait for.
    host.waitUntilEntered();

    // ...so destroying the service must wait for it.
    auto destroyed = std::async(std::launch::async, [&] { destroyGeneralFilter(service); });
    // The gate is still closed, so destruction must not finish in this time. Opening the gate
    // first lets the conversion end, and then the destruction.
    EXPECT_EQ(destroyed.wait_for(std::chrono::milliseconds(100)), std::future_status::timeout);
    host.open();
    render.join();
    destroyed.get();
    EXPECT_EQ(converted[0], 245);
    EXPECT_EQ(currentGeneralFilter(), nullptr);

    // Afterwards conversions no longer reach the host: they copy.
    const int callsBefore = host.calls.load();
    std::vector<std::thread> threads;
    std::atomic<int> unchanged{0};
    for (int t = 0; t < 4; ++t)
        threads.emplace_back([&] {
            for (int i = 0; i < 200; ++i) {
                std::uint16_t c[4] = {1, 2, 3, 4};
                convertColor(0, c, 2, c);
                // An inverted colour would read 254 and 251 here. Four threads with 200 rounds
                // each give the 800 expected below.
                if (c[0] == 1 && c[3] == 4)
                    unchanged.fetch_add(1);
            }
        });
    for (std::thread& t : threads)
        t.join();
    EXPECT_EQ(host.calls.load(), callsBefore);
    EXPECT_EQ(unchanged.load(), 800);
}

TEST(ColorConversionHook, ConcurrentConversionsWhileServicesComeAndGo) {
    registerFakeEffects();
    ScopedEnvironment env;
    GatedHost host;
    // Set directly, without the lock, because no other thread exists yet.
    host.gated = false;
    std::atomic<bool> stop{false};
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t)
        threads.emplace_back([&] {
            while (!stop.load()) {
                std::uint16_t c[4] = {10, 20, 30, 0};
                convertColor(0, c, 2, c);
                // Through the host (inverted) or, between services, copied.
                EXPECT_TRUE(c[0] == 245 || c[0] == 10);
            }
        });
    for (int i = 0; i < 20; ++i) {
        IGeneralFilter* service = createGeneralFilter(&host, 0);
        ASSERT_TRUE(service);
        destroyGeneralFilter(service);
    }
    // Must come before the joins, since the workers loop until they see it.
    stop.store(true);
    for (std::thread& t : threads)
        t.join();
}
