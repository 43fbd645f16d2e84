#pragma once

#include "image/geometry/Rect.h"

#include <functional>
#include <utility>

namespace lustrane {

// Runs a callable over parts of a Rect, or over indices, on Qt's global thread pool and
// waits. The calling thread takes part and waits only for items that a running thread has
// claimed: a helper that the pool has queued finds nothing left when it starts, so a call
// never waits for a pool thread, even from the pool's only one. The first exception thrown by
// any part (RenderAbortException, std::bad_alloc, ...) is rethrown to the caller
// once every running part has ended; parts not begun by then are skipped.
class ParallelParts {
public:
    using PartFunction = std::function<void(const Rect&)>;

    // The global pool's maxThreadCount (at least 1).
    static int defaultPartCount();

    // Gives the global pool as many threads as the process has usable cores
    // (platform::usableCoreCount), not one per core of the machine.
    static void fitPoolToCores();

    // Calls fn for every non-empty part of rect.splitIntoParts(partCount);
    // partCount <= 0 means defaultPartCount().
    static void forEachPart(const Rect& rect, const PartFunction& fn, int partCount = 0);

    // Calls fn for every non-empty Rect of parts.
    static void forEachRect(const RectList& parts, const PartFunction& fn);

    // Calls fn(i) for every i in [0, count). tick, when given, runs on the calling thread
    // after each of the caller's own items and every waitTickMs while it waits for the
    // helpers' last ones.
    static void forEachIndex(int count, const std::function<void(int)>& fn,
                             const std::function<void()>& tick = {}, int waitTickMs = 0);
};

} // namespace lustrane
