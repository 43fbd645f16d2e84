#pragma once

#include "image/geometry/Rect.h"

#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <memory>
#include <mutex>
#include <vector>

namespace lustrane {

// Lets a thread whose own part is done take over half the area of a part still being painted,
// from the part's next root on: the painter keeps the near half, the helper paints the far one.
// Every pixel still gets every strand that reaches it, in the order of the part's roots, so the
// pixels are those of one thread painting the part alone; only who paints them differs.
class StrandWorkShare {
public:
    class Job;

    // One thread's share of a part: an area of the part's layer and the part's roots from next on.
    struct Share {
        std::shared_ptr<Job> job;
        Rect area;                     // the board's lock guards it once the share is open
        std::atomic<std::size_t> next; // the next root to paint
        std::size_t end = 0;
        double weight = 1.0; // the share's part of its job's roots
        bool shareable = true;
        std::atomic<bool> asked{false}; // a helper waits for an answer
        bool answered = false;
        bool closed = false;
        std::shared_ptr<Share> given; // the answer: the far half, or none

        Share(std::shared_ptr<Job> j, const Rect& a, std::size_t first, std::size_t last)
            : job(std::move(j)), area(a), next(first), end(last) {}
    };
    using SharePtr = std::shared_ptr<Share>;

    // Paints the roots of a share over its area; answers asks between roots and closes the share
    // when it is done, also when it throws.
    class Job {
    public:
        virtual ~Job() = default;
        virtual void paint(const SharePtr& share) = 0;
    };

    // minSide: the least width or height a half may have; minRoots: the fewest roots left, for
    // the share's weight, that are worth a helper.
    StrandWorkShare(int minSide, std::size_t minRoots) : m_minSide(minSide), m_minRoots(minRoots) {}
    StrandWorkShare(const StrandWorkShare&) = delete;
    StrandWorkShare& operator=(const StrandWorkShare&) = delete;

    // A share of job over area with its roots first … end − 1, open to helpers when shareable.
    SharePtr open(std::shared_ptr<Job> job, const Rect& area, std::size_t first, std::size_t end,
                  bool shareable);

    // Between roots, with next the share's next root: when a helper has asked, gives it the far
    // half of the share's area and returns true with the half kept in area. Without an ask, or
    // with an area too small to halve, the area stays as it is and the answer is false.
    bool answer(Share& share, std::size_t next, Rect& area);

    // The share paints nothing more; a helper still waiting gets no half.
    void close(Share& share);

    // Paints halves of other threads' shares until none is worth it.
    void help();

private:
    // The open share with the most roots left for its weight, not asked yet; null when none is
    // worth a helper.
    SharePtr mostLeft() const;

    const int m_minSide;
    const std::size_t m_minRoots;
    std::mutex m_mutex;
    std::condition_variable m_answered;
    std::vector<SharePtr> m_open;
};

} // namespace lustrane
