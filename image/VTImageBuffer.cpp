#include "image/VTImageBuffer.h"

#include "image/BadAllocation.h"

#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <cassert>
#include <cstdlib>
#include <cstring>
#include <limits>

namespace lustrane {

namespace {
// One buffer larger than the machine's memory could only be had by swapping
// the machine to a standstill, or by the kernel killing us once it is
// touched: refused before it reaches the allocator, as running out of memory.
std::int64_t largestBufferBytes() {
    static const std::int64_t bytes = [] {
        const long pages = sysconf(_SC_PHYS_PAGES);
        const long pageSize = sysconf(_SC_PAGESIZE);
        return pages > 0 && pageSize > 0 ? std::int64_t(pages) * pageSize : std::int64_t(1) << 47;
    }();
    return bytes;
}

// Large buffers sit on huge pages where the system offers them: a render
// touches fresh buffers of tens of megabytes, and faulting them in 4 KiB
// pages costs more than filling them.
constexpr std::size_t kHugePage = std::size_t(2) << 20;
constexpr std::size_t kHugeFrom = 2 * kHugePage;

uchar* allocateSamples(std::size_t bytes) {
    if (bytes < kHugeFrom)
        return static_cast<uchar*>(std::malloc(bytes));
    const std::size_t rounded = (bytes + kHugePage - 1) / kHugePage * kHugePage;
    void* p = nullptr;
    if (posix_memalign(&p, kHugePage, rounded) != 0)
        return nullptr;
    madvise(p, rounded, MADV_HUGEPAGE); // only advice: without it the pages are just small
    return static_cast<uchar*>(p);
}
} // namespace

std::int64_t VTImageBuffer::paddedRowBytes(std::int32_t width, std::int32_t elementSize,
                                           std::int32_t channels) {
    const std::int64_t raw = std::int64_t(elementSize) * channels * std::max<std::int32_t>(width, 0);
    return (raw + 3) & ~std::int64_t(3);
}

VTImageBuffer::VTImageBuffer(const Rect& b, std::int32_t es, std::int32_t ch)
    : elementSize(es), channels(ch), bounds(b) {
    const std::int64_t row = paddedRowBytes(b.width(), es, ch);
    const std::int64_t rows = std::max<std::int32_t>(b.height(), 0);
    if (row > std::numeric_limits<std::int32_t>::max() || (rows > 0 && row > largestBufferBytes() / rows))
        throw BadAllocation();
    rowBytes = static_cast<std::int32_t>(row);
    pixelBytes = es * ch;
    const std::int64_t total = row * rows;
    if (total > 0) {
        data = allocateSamples(static_cast<std::size_t>(total));
        if (!data)
            throw BadAllocation();
    }
    ownsData = true;
    computeStrides();
}

VTImageBuffer::VTImageBuffer(uchar* d, std::int32_t rb, const Rect& b, std::int32_t es, std::int32_t ch)
    : data(d), rowBytes(rb), pixelBytes(es * ch), elementSize(es), channels(ch), bounds(b), ownsData(false) {
    computeStrides();
}

VTImageBuffer::VTImageBuffer(const VTImageBuffer& o)
    : data(o.data), rowBytes(o.rowBytes), pixelBytes(o.pixelBytes), elementSize(o.elementSize),
      channels(o.channels), bounds(o.bounds), ownsData(false) {
    computeStrides();
}

VTImageBuffer::~VTImageBuffer() {
    if (ownsData)
        std::free(data);
}

void VTImageBuffer::computeStrides() {
    pixelStride = elementSize > 0 ? pixelBytes / elementSize : 0;
    rowStride = elementSize > 0 ? rowBytes / elementSize : 0;
    rowPlusPixelStride = rowStride + pixelStride;
}

void VTImageBuffer::copyRectFrom(const Rect& rect, const VTImageBuffer& other) {
    assert(pixelBytes == other.pixelBytes);
    Rect r = Rect::intersected(rect, bounds);
    r.intersect(other.bounds);
    if (r.isEmpty())
        return;
    const std::size_t bytes = static_cast<std::size_t>(r.width()) * static_cast<std::size_t>(pixelBytes);
    for (std::int32_t y = r.top; y < r.bottom; ++y)
        std::memmove(pixelAddress(r.left, y), other.pixelAddress(r.left, y), bytes);
}

} // namespace lustrane
