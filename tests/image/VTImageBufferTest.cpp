#include "image/VTImageBuffer.h"

#include <gtest/gtest.h>

#include <cstring>
#include <new>

#include <unistd.h>

using namespace lustrane;

#if defined(__SANITIZE_ADDRESS__)
// Let a failed huge allocation return null, as a plain allocator does, instead
// of aborting the test program.
extern "C" const char* __asan_default_options() {
    return "allocator_may_return_null=1";
}
#endif

TEST(VTImageBuffer, GeometryAndPaddedRows) {
    struct Case {
        Rect bounds;
        int elementSize, channels;
        int rowBytes, pixelStride, rowStride, rowPlusPixelStride;
    } cases[] = {
        {{0, 0, 5, 2}, 1, 3, 16, 3, 16, 19},   // 15 bytes rounded up
        {{0, 0, 3, 2}, 2, 4, 24, 4, 12, 16},   // 16-bit RGBA
        {{0, 0, 7, 1}, 4, 1, 28, 1, 7, 8},     // float one channel
        {{0, 0, 1, 1}, 1, 1, 4, 1, 4, 5},      // one byte still takes a 4-byte row
        {{3, 3, 6, 4}, 2, 3, 20, 3, 10, 13},   // 18 bytes rounded up
        {{0, 0, 4, 3}, 8, 2, 64, 2, 8, 10},    // Vector2-sized records
        {{-2, -2, 2, 2}, 1, 4, 16, 4, 16, 20}, // multiple of 4 stays
    };
    for (const auto& c : cases) {
        VTImageBuffer b(c.bounds, c.elementSize, c.channels);
        EXPECT_EQ(b.rowBytes, c.rowBytes);
        EXPECT_EQ(b.pixelBytes, c.elementSize * c.channels);
        EXPECT_EQ(b.pixelStride, c.pixelStride);
        EXPECT_EQ(b.rowStride, c.rowStride);
        EXPECT_EQ(b.rowPlusPixelStride, c.rowPlusPixelStride);
        EXPECT_TRUE(b.ownsData);
        EXPECT_NE(b.data, nullptr);
        EXPECT_EQ(b.bounds, c.bounds);
        // The whole array is writable (ASan checks the extent).
        std::memset(b.data, 0xAB, static_cast<std::size_t>(b.rowBytes) * c.bounds.height());
    }
}

TEST(VTImageBuffer, CopyIsANonOwningView) {
    auto owner = std::make_unique<VTImageBuffer>(Rect(10, 20, 13, 22), 1, 3);
    VTImageBuffer view(*owner);
    EXPECT_FALSE(view.ownsData);
    EXPECT_EQ(view.data, owner->data);
    EXPECT_EQ(view.rowBytes, owner->rowBytes);
    EXPECT_EQ(view.bounds, owner->bounds);
    EXPECT_EQ(view.rowStride, owner->rowStride);
    { VTImageBuffer second(view); } // destroying a view frees nothing
    owner->data[0] = 7;
    EXPECT_EQ(view.data[0], 7);
    EXPECT_EQ(owner->pixelAddress(11, 21), owner->data + owner->rowBytes + 3);
}

TEST(VTImageBuffer, EmptyBoundsAllocateNothing) {
    for (const Rect& r : {Rect(0, 0, 0, 10), Rect(0, 0, 10, 0), Rect(5, 5, 2, 2)}) {
        VTImageBuffer b(r, 2, 3);
        EXPECT_EQ(b.data, nullptr);
        EXPECT_GE(b.rowBytes, 0);
        VTImageBuffer other(Rect(0, 0, 4, 4), 2, 3);
        other.copyRectFrom(other.bounds, b); // no overlap: nothing happens
        b.copyRectFrom(other.bounds, other);
    }
}

// Large buffers come from another allocator than small ones: every byte of either is theirs.
TEST(VTImageBuffer, SmallAndLargeBuffersHoldEveryRow) {
    for (const Rect& r : {Rect(0, 0, 7, 5), Rect(-3, 2, 2001, 1003), Rect(0, 0, 1024, 1024)}) {
        VTImageBuffer b(r, 2, 3);
        ASSERT_NE(b.data, nullptr);
        for (int y = r.top; y < r.bottom; ++y)
            std::memset(b.pixelAddress(r.left, y), y & 0xff, static_cast<std::size_t>(b.rowBytes));
        EXPECT_EQ(*b.pixelAddress(r.right - 1, r.bottom - 1), (r.bottom - 1) & 0xff);
    }
}

TEST(VTImageBuffer, HugeAllocationThrowsBadAllocation) {
    // Beyond any address space; a row too long for 32 bits; 64 TiB the allocator refuses.
    const Rect huge[] = {{0, 0, 1 << 28, 1 << 28}, {0, 0, 1 << 30, 4}, {0, 0, 1 << 14, 1 << 26}};
    for (const Rect& r : huge) {
        try {
            VTImageBuffer b(r, 8, 4);
            FAIL() << "no exception";
        } catch (const std::bad_alloc& e) {
            EXPECT_STREQ(e.what(), "bad allocation");
        }
    }
}

// A buffer twice the machine's memory is within the address space and the
// allocator would hand it out; it is refused before it is asked for.
TEST(VTImageBuffer, MoreThanTheMachineHoldsIsRefusedBeforeAllocating) {
    const std::int64_t machine = std::int64_t(sysconf(_SC_PHYS_PAGES)) * sysconf(_SC_PAGESIZE);
    ASSERT_GT(machine, 0);
    const std::int32_t width = 1 << 16;
    const std::int32_t rows = std::int32_t(2 * machine / (std::int64_t(width) * 4) + 1);
    EXPECT_THROW(VTImageBuffer(Rect(0, 0, width, rows), 4, 1), std::bad_alloc);
}

TEST(VTImageBuffer, CopyRectFromClipsToBothBuffers) {
    VTImageBuffer src(Rect(0, 0, 6, 6), 2, 2);
    VTImageBuffer dst(Rect(3, 2, 9, 5), 2, 2);
    auto sample = [](const VTImageBuffer& b, int x, int y, int c) {
        return reinterpret_cast<const ushort*>(b.pixelAddress(x, y))[c];
    };
    auto set = [](VTImageBuffer& b, int x, int y, int c, ushort v) {
        reinterpret_cast<ushort*>(b.pixelAddress(x, y))[c] = v;
    };
    for (int y = 0; y < 6; ++y)
        for (int x = 0; x < 6; ++x)
            for (int c = 0; c < 2; ++c)
                set(src, x, y, c, ushort(1000 + y * 100 + x * 10 + c));
    for (int y = 2; y < 5; ++y)
        for (int x = 3; x < 9; ++x)
            for (int c = 0; c < 2; ++c)
                set(dst, x, y, c, 1);

    const Rect request(2, 3, 20, 20); // overlap with both: {3, 3, 6, 5}
    dst.copyRectFrom(request, src);
    for (int y = 2; y < 5; ++y)
        for (int x = 3; x < 9; ++x)
            for (int c = 0; c < 2; ++c) {
                const bool inside = x < 6 && y >= 3;
                EXPECT_EQ(sample(dst, x, y, c), inside ? 1000 + y * 100 + x * 10 + c : 1) << x << "," << y;
            }
}
