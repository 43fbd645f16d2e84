#pragma once

#include "image/Image.h"
#include "image/geometry/Rect.h"

#include <memory>

namespace lustrane {

// The mask a task samples: a view of the given mask (which must outlive it)
// reading 0 outside its bounds, or, without a mask, a fully selected image
// (255, or 32768 at 16 bits) over rect. Throws BadAllocation.
template <class T>
std::shared_ptr<SingleChannelImage<T>> makeSelectionMask(const SingleChannelImage<T>* mask, const Rect& rect);
std::shared_ptr<SingleChannelImage<uchar>> makeSelectionMask8(const SingleChannelImage<uchar>* mask,
                                                              const Rect& rect);
std::shared_ptr<SingleChannelImage<ushort>> makeSelectionMask16(const SingleChannelImage<ushort>* mask,
                                                                const Rect& rect);

} // namespace lustrane
