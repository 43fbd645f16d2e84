#pragma once

#include "image/Image.h"
#include "image/geometry/Rect.h"

namespace lustrane {

// Resampling kinds: 0 nearest, 1 tent (widened when shrinking), 2 cubic
// convolution (a = -0.5), 3 central Lanczos-2 lobe (widened when shrinking),
// 4 as 3 never widened, 5 nearest through index tables.
constexpr int kResampleKindCount = 6;
inline bool isResampleKind(int kind) {
    return kind >= 0 && kind < kResampleKindCount;
}

// Fills destination's bounds from source, sourceRect mapped onto
// destinationRect, on the calling thread. Equal sizes copy the overlap at
// equal coordinates without filtering, wherever the rectangles lie. Throws
// std::invalid_argument for an unknown kind (rather than leaving the
// destination untouched as if it had worked), std::bad_alloc when memory runs out.
template <class T>
void resample(Image<T>& destination, const Image<T>& source, const Rect& sourceRect,
              const Rect& destinationRect, int kind);

} // namespace lustrane
