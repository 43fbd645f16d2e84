/*
 * Checks how two result codes merge into one and which exception a code turns into, 0 giving none.
 */
#include "image/BadAllocation.h"
#include "image/RenderException.h"
#include "image/VTResult.h"

#include <gtest/gtest.h>

#include <cstring>

using namespace lustrane;

TEST(VTResult, CombineRanksOutOfMemoryOverFailureOverAbort) {
    // Neither the smaller nor the larger number wins throughout: 1 beats 0, yet -1 beats 1.
    // Several pairs come in both orders, since rank and not position must decide.
    struct Case {
        VTResult a, b, expected;
    } cases[] = {
        {0, 0, 0}, {0, 1, 1}, {1, 0, 1}, {1, -1, -1}, {-1, 1, -1},
        {-1, -108, -108}, {-108, -1, -108}, {-108, 1, -108}, {0, -108, -108},
    };
    for (const auto& c : cases)
        EXPECT_EQ(combineResults(c.a, c.b), c.expected) << c.a << " " << c.b;
}

TEST(VTResult, ThrowOnRenderResultMapsCodesToExceptions) {
    EXPECT_NO_THROW(throwOnRenderResult(0));
    EXPECT_THROW(throwOnRenderResult(1), RenderAbortException);
    EXPECT_THROW(throwOnRenderResult(-1), RenderException);
    EXPECT_THROW(throwOnRenderResult(42), RenderException);
    try {
        throwOnRenderResult(-108);
        FAIL();
    } catch (const std::bad_alloc& e) {
        EXPECT_STREQ(e.what(), "bad allocation");
    }
}
