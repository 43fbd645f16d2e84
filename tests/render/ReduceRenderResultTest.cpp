/*
 * Checks the two halves of one convention: exceptions thrown by a task become result codes, and
 * the codes of many tasks fold into one. ProcessTask runs a task and returns its code;
 * reduceRenderResult merges codes into an accumulator that starts at 0. The tasks here render
 * nothing: they call a function that throws or returns.
 */
#include "render/ReduceRenderResult.h"
#include "render/ProcessTask.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <stdexcept>
#include <vector>

namespace lustrane {
namespace {

VTResult reduceAll(const std::vector<VTResult>& results) {
    VTResult accumulated = 0;
    for (VTResult r : results)
        reduceRenderResult(accumulated, r);
    return accumulated;
}

// -108 over -1 over 1 over 0, whatever the order; other codes are ignored.
TEST(ReduceRenderResultTest, FoldsBySeverityInEveryOrder) {
    struct Case {
        std::vector<VTResult> results;
        VTResult expected;
    } cases[] = {
        {{0, 1, -1}, -1}, {{1, -108, 0}, -108}, {{1, 0}, 1},    {{0, 0}, 0},       {{0, 5}, 0},
        {{}, 0},          {{-1, -108}, -108},   {{5, 1, 7}, 1}, {{-1, 1, -1}, -1}, {{-108, -1, 1, 0}, -108},
    };
    for (Case& c : cases) {
        // next_permutation returns false after the highest order, so the loop visits each distinct
        // order just because it starts from the sorted one. {-1, 1, -1} gives three; the empty
        // list still gets one pass and must fold to 0.
        std::sort(c.results.begin(), c.results.end());
        do {
            EXPECT_EQ(reduceAll(c.results), c.expected) << ::testing::PrintToString(c.results);
        } while (std::next_permutation(c.results.begin(), c.results.end()));
    }
}

class ThrowingTask : public RenderStageTask<uchar> {
public:
    explicit ThrowingTask(std::function<void()> body)
        : RenderStageTask<uchar>(nullptr, nullptr), m_body(std::move(body)) {}
    void run() override { m_body(); }

private:
    std::function<void()> m_body;
};

TEST(ProcessTaskTest, TurnsExceptionsIntoCodes) {
    // The last body throws an int, so catching std::exception alone would not be enough.
    struct Case {
        std::function<void()> body;
        VTResult expected;
    } cases[] = {
        {[] {}, 0},
        {[] { throw RenderAbortException(); }, 1},
        {[] { throw std::bad_alloc(); }, -108},
        {[] { throw RenderException(); }, -1},
        {[] { throw std::runtime_error("x"); }, -1},
        {[] { throw 3; }, -1},
    };
    const ProcessTask<uchar> process;
    for (const Case& c : cases)
        EXPECT_EQ(process(std::make_shared<ThrowingTask>(c.body)), c.expected);
}

TEST(ProcessTaskTest, TheBaseTaskDoesNothing) {
    EXPECT_EQ(ProcessTask<ushort>()(std::make_shared<RenderStageTask<ushort>>(nullptr, nullptr)), 0);
}

} // namespace
} // namespace lustrane
