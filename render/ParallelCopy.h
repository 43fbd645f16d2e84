#pragma once

#include "image/Image.h"
#include "image/ParallelParts.h"
#include "image/VTImageBuffer.h"
#include "image/geometry/Rect.h"

#include <cstdint>

namespace lustrane {

// Tiles and their inputs are copied on the render's calling thread; large
// ones are cut into horizontal strips on the pool so that the copy does not
// leave the other cores idle. Each byte is still copied once.
constexpr std::int64_t kParallelCopyBytes = 1 << 20;

inline int parallelCopyStrips(const Rect& r, std::int64_t pixelBytes) {
    const std::int64_t bytes = std::int64_t(r.width()) * r.height() * pixelBytes;
    if (bytes < kParallelCopyBytes)
        return 1;
    return std::min<int>(ParallelParts::defaultPartCount(), r.height());
}

// destination.copyRectFrom(rect, source), in strips when large.
inline void copyRectParallel(VTImageBuffer& destination, const VTImageBuffer& source, const Rect& rect) {
    const Rect r = rect.intersected(destination.bounds).intersected(source.bounds);
    const int strips = parallelCopyStrips(r, destination.pixelBytes);
    if (strips <= 1) {
        destination.copyRectFrom(r, source);
        return;
    }
    ParallelParts::forEachRect(r.splitIntoStrips(strips),
                               [&](const Rect& strip) { destination.copyRectFrom(strip, source); });
}

// destination.copyOverlapFrom(source), in strips when large.
template <class T> void copyOverlapParallel(Image<T>& destination, const Image<T>& source) {
    const Rect r = Rect::intersected(destination.bounds(), source.bounds());
    const int strips = parallelCopyStrips(r, destination.buffer.pixelBytes);
    if (strips <= 1) {
        destination.copyOverlapFrom(source);
        return;
    }
    ParallelParts::forEachRect(r.splitIntoStrips(strips), [&](const Rect& strip) {
        Image<T> to(destination, strip);
        const Image<T> from(source, strip);
        to.copyOverlapFrom(from);
    });
}

} // namespace lustrane
