#include "effects/animalfur/StrandWorkShare.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstddef>
#include <memory>
#include <numeric>
#include <stdexcept>
#include <thread>
#include <vector>

using namespace lustrane;

namespace {

// Painting root k over an area writes k into the list of every pixel there: a pixel that misses a
// root, gets one twice or gets them out of order shows in its list.
class RecordingJob : public StrandWorkShare::Job {
public:
    // Painting root throwAt throws.
    RecordingJob(StrandWorkShare& board, const Rect& bounds, std::size_t throwAt)
        : m_board(board), m_bounds(bounds), m_throwAt(throwAt),
          m_lists(std::size_t(bounds.width()) * std::size_t(bounds.height())) {}

    void paint(const StrandWorkShare::SharePtr& share) override {
        struct Closer {
            StrandWorkShare& board;
            StrandWorkShare::Share& share;
            ~Closer() { board.close(share); }
        } closer{m_board, *share};
        ++shares;
        Rect area = share->area;
        for (std::size_t k = share->next.load(); k < share->end; ++k) {
            if (share->asked.load())
                m_board.answer(*share, k, area);
            if (k == m_throwAt)
                throw std::runtime_error("painting failed");
            for (int y = area.top; y < area.bottom; ++y)
                for (int x = area.left; x < area.right; ++x)
                    m_lists[std::size_t(y - m_bounds.top) * std::size_t(m_bounds.width()) +
                            std::size_t(x - m_bounds.left)]
                        .push_back(k);
            // Slow enough for the helpers to find work.
            std::this_thread::sleep_for(std::chrono::microseconds(30));
        }
    }

    const std::vector<std::vector<std::size_t>>& lists() const { return m_lists; }
    std::atomic<int> shares{0};

private:
    StrandWorkShare& m_board;
    const Rect m_bounds;
    const std::size_t m_throwAt;
    std::vector<std::vector<std::size_t>> m_lists;
};

// Paints the job's whole area as one share while helpers take halves of it; returns whether the
// owner's painting threw.
bool paintWithHelpers(StrandWorkShare& board, const std::shared_ptr<RecordingJob>& job, const Rect& bounds,
                      std::size_t roots) {
    const StrandWorkShare::SharePtr own = board.open(job, bounds, 0, roots, true);
    std::atomic<bool> ownDone{false};
    std::vector<std::thread> helpers;
    for (int i = 0; i < 3; ++i)
        helpers.emplace_back([&] {
            while (!ownDone.load()) {
                try {
                    board.help();
                } catch (const std::runtime_error&) {
                }
                std::this_thread::yield();
            }
        });
    bool threw = false;
    try {
        job->paint(own);
    } catch (const std::runtime_error&) {
        threw = true;
    }
    ownDone = true;
    for (std::thread& t : helpers)
        t.join();
    return threw;
}

} // namespace

// Halves go to helpers between roots; each pixel must still get every root once, in order.
TEST(StrandWorkShare, EveryPixelGetsEveryRootInOrderWhoeverPaintsIt) {
    const Rect bounds(3, -2, 43, 30);
    const std::size_t roots = 300;
    std::vector<std::size_t> all(roots);
    std::iota(all.begin(), all.end(), std::size_t(0));
    struct Case {
        int minSide;
        bool halved;
    } cases[] = {{2, true}, {100, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.minSide);
        StrandWorkShare board(c.minSide, 5);
        const auto job = std::make_shared<RecordingJob>(board, bounds, roots);
        ASSERT_FALSE(paintWithHelpers(board, job, bounds, roots));
        if (c.halved)
            EXPECT_GT(job->shares.load(), 1);
        else
            EXPECT_EQ(job->shares.load(), 1);
        for (const auto& list : job->lists())
            ASSERT_EQ(list, all);
    }
}

// A share that fails still answers the helper waiting on it, and its halves end too.
TEST(StrandWorkShare, AFailingShareLeavesNoHelperWaiting) {
    const Rect bounds(0, 0, 40, 40);
    StrandWorkShare board(2, 5);
    const auto job = std::make_shared<RecordingJob>(board, bounds, 150);
    EXPECT_TRUE(paintWithHelpers(board, job, bounds, 400));
    EXPECT_GT(job->shares.load(), 1);
}
