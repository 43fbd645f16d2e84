#include "image/ParallelParts.h"

#include "platform/CoreCount.h"

#include <QThreadPool>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <exception>
#include <memory>
#include <mutex>

namespace lustrane {

namespace {

// Shared by the caller and its helpers. Every index is claimed exactly once; the caller
// returns when all claimed items have ended. A helper that starts late (tryStart may hand it
// to a thread that first serves the queue) finds nothing left and touches only this state,
// which it co-owns.
struct IndexRun : std::enable_shared_from_this<IndexRun> {
    int count = 0;
    const std::function<void(int)>* fn = nullptr;
    std::atomic<int> next{0};
    std::atomic<int> helpers{0};
    std::atomic<bool> failed{false};
    std::mutex mutex;
    std::condition_variable allDone;
    int finished = 0;
    std::exception_ptr firstError;

    // One more helper on an idle pool thread while items are left for it. Threads that were busy
    // when the run began join as they come free, so a run started beside other work still
    // spreads over the whole pool.
    bool recruit() {
        if (next.load(std::memory_order_relaxed) >= count - 1 ||
            helpers.load(std::memory_order_relaxed) >= count - 1)
            return false;
        std::shared_ptr<IndexRun> self = shared_from_this();
        if (!QThreadPool::globalInstance()->tryStart([self] { self->work(nullptr); }))
            return false;
        helpers.fetch_add(1, std::memory_order_relaxed);
        return true;
    }

    // Claims and runs items until none is left; tick (the caller's only) after each item.
    void work(const std::function<void()>* tick) {
        for (;;) {
            const int i = next.fetch_add(1);
            if (i >= count)
                return;
            if (i + 1 < count)
                recruit();
            if (!failed.load(std::memory_order_acquire)) {
                try {
                    (*fn)(i);
                } catch (...) {
                    std::lock_guard<std::mutex> lock(mutex);
                    if (!firstError)
                        firstError = std::current_exception();
                    failed.store(true, std::memory_order_release);
                }
            }
            {
                std::lock_guard<std::mutex> lock(mutex);
                if (++finished == count)
                    allDone.notify_all();
            }
            if (tick)
                (*tick)();
        }
    }
};

} // namespace

int ParallelParts::defaultPartCount() {
    const int n = QThreadPool::globalInstance()->maxThreadCount();
    return n > 0 ? n : 1;
}

void ParallelParts::fitPoolToCores() {
    QThreadPool::globalInstance()->setMaxThreadCount(platform::usableCoreCount());
}

void ParallelParts::forEachPart(const Rect& rect, const PartFunction& fn, int partCount) {
    if (rect.isEmpty())
        return;
    forEachRect(rect.splitIntoParts(partCount > 0 ? partCount : defaultPartCount()), fn);
}

void ParallelParts::forEachRect(const RectList& parts, const PartFunction& fn) {
    RectList kept;
    for (const Rect& r : parts)
        if (!r.isEmpty())
            kept.push_back(r);
    if (kept.size() == 1) {
        fn(kept.front());
        return;
    }
    forEachIndex(static_cast<int>(kept.size()), [&](int i) { fn(kept[static_cast<std::size_t>(i)]); });
}

void ParallelParts::forEachIndex(int count, const std::function<void(int)>& fn,
                                 const std::function<void()>& tick, int waitTickMs) {
    if (count <= 0)
        return;
    auto run = std::make_shared<IndexRun>();
    run->count = count;
    run->fn = &fn;

    // Helpers only take idle pool threads, never queue behind other work: the caller can
    // always finish the items alone. The threads idle now start at once; every claim of an
    // item tries for one more, so those that come free later still join.
    while (run->helpers.load(std::memory_order_relaxed) < count - 1 && run->recruit()) {
    }
    run->work(tick ? &tick : nullptr);
    std::unique_lock<std::mutex> lock(run->mutex);
    if (tick) {
        const auto interval = std::chrono::milliseconds(waitTickMs > 0 ? waitTickMs : 1);
        while (!run->allDone.wait_for(lock, interval, [&] { return run->finished == count; })) {
            lock.unlock();
            tick();
            lock.lock();
        }
    } else {
        run->allDone.wait(lock, [&] { return run->finished == count; });
    }
    if (run->firstError)
        std::rethrow_exception(run->firstError);
}

} // namespace lustrane
