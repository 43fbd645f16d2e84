/*
 * Supplies a mask that reads 0 outside its bounds, either built on the caller's selection or, when
 * there is none, fully selected over the given rectangle, so callers can treat both cases alike.
 */
#include "effects/frame/SelectionMask.h"

#include "image/SampleTraits.h"

namespace lustrane {

template <class T>
std::shared_ptr<SingleChannelImage<T>> makeSelectionMask(const SingleChannelImage<T>* mask,
                                                         const Rect& rect) {
    if (mask) {
        // The rectangle plays no part here: the result takes the mask's own bounds. The outside
        // value is set on the new object, not on the caller's const mask.
        auto view = std::make_shared<SingleChannelImage<T>>(*mask, mask->bounds());
        view->outsideValue = T(0);
        return view;
    }
    auto full = std::make_shared<SingleChannelImage<T>>(rect);
    full->outsideValue = T(0);
    // An empty rectangle has no first row to fill and copy from.
    if (!rect.isEmpty()) {
        T* first = full->rowPtr(rect.top);
        std::fill_n(first, rect.width(), SampleTraits<T>::full);
        for (int y = rect.top + 1; y < rect.bottom; ++y)
            std::copy_n(first, rect.width(), full->rowPtr(y));
    }
    return full;
}

// The template is defined in this source file, so a further sample type needs its own
// instantiation here.
template std::shared_ptr<SingleChannelImage<uchar>> makeSelectionMask(const SingleChannelImage<uchar>*,
                                                                      const Rect&);
template std::shared_ptr<SingleChannelImage<ushort>> makeSelectionMask(const SingleChannelImage<ushort>*,
                                                                       const Rect&);

std::shared_ptr<SingleChannelImage<uchar>> makeSelectionMask8(const SingleChannelImage<uchar>* mask,
                                                              const Rect& rect) {
    return makeSelectionMask(mask, rect);
}

std::shared_ptr<SingleChannelImage<ushort>> makeSelectionMask16(const SingleChannelImage<ushort>* mask,
                                                                const Rect& rect) {
    return makeSelectionMask(mask, rect);
}

} // namespace lustrane
