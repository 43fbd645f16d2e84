#include "image/ParallelParts.h"

#include "platform/CoreCount.h"

#include <QThreadPool>

#include <atomic>
#include <condition_variable>
#include <exception>
#include <memory>
#include <mutex>

namespace lustrane {

namespace {

// Shared by the caller and its helpers. Every part index is claimed exactly once;
// the caller returns when all claimed parts have ended. A helper that starts
// late finds nothing left and touches only this state, which it co-owns.
struct PartRun : std::enable_shared_from_this<PartRun> {
    RectList parts;
    const ParallelParts::PartFunction* fn = nullptr;
    std::atomic<int> next{0};
    std::atomic<int> helpers{0};
    std::atomic<bool> failed{false};
    std::mutex mutex;
    std::condition_variable allDone;
    int finished = 0;
    std::exception_ptr firstError;

    // One more helper on an idle pool thread while parts are left for it. Threads that were busy
    // when the run began join as they come free, so a run started beside other work still
    // spreads over the whole pool.
    bool recruit() {
        const int count = static_cast<int>(parts.size());
        if (next.load(std::memory_order_relaxed) >= count - 1 ||
            helpers.load(std::memory_order_relaxed) >= count - 1)
            return false;
        std::shared_ptr<PartRun> self = shared_from_this();
        if (!QThreadPool::globalInstance()->tryStart([self] { self->work(); }))
            return false;
        helpers.fetch_add(1, std::memory_order_relaxed);
        return true;
    }

    void work() {
        const int count = static_cast<int>(parts.size());
        for (;;) {
            const int i = next.fetch_add(1);
            if (i >= count)
                return;
            if (i + 1 < count)
                recruit();
            if (!failed.load(std::memory_order_acquire)) {
                try {
                    (*fn)(parts[static_cast<std::size_t>(i)]);
                } catch (...) {
                    std::lock_guard<std::mutex> lock(mutex);
                    if (!firstError)
                        firstError = std::current_exception();
                    failed.store(true, std::memory_order_release);
                }
            }
            std::lock_guard<std::mutex> lock(mutex);
            if (++finished == count)
                allDone.notify_all();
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
    auto run = std::make_shared<PartRun>();
    for (const Rect& r : parts)
        if (!r.isEmpty())
            run->parts.push_back(r);
    const int count = static_cast<int>(run->parts.size());
    if (count == 0)
        return;
    if (count == 1) {
        fn(run->parts.front());
        return;
    }
    run->fn = &fn;

    // Helpers only take idle pool threads, never queue: the caller can always
    // finish the work alone, so nested calls from pool threads cannot deadlock.
    // The threads idle now start at once; every claim of a part tries for one
    // more, so those that come free later still join.
    while (run->helpers.load(std::memory_order_relaxed) < count - 1 && run->recruit()) {
    }
    run->work();
    std::unique_lock<std::mutex> lock(run->mutex);
    run->allDone.wait(lock, [&] { return run->finished == count; });
    if (run->firstError)
        std::rethrow_exception(run->firstError);
}

} // namespace lustrane
