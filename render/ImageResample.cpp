/*
 * Checks the kind, then copies between rectangles of equal size or hands the work to
 * ImageResampler.
 */
#include "render/ImageResample.h"

#include "image/ImageResampler.h"
#include "image/PixelOperations.h"

#include <stdexcept>

namespace lustrane {

template <class T>
void resample(Image<T>& destination, const Image<T>& source, const Rect& sourceRect,
              const Rect& destinationRect, int kind) {
    // Tested before the sizes, so an unknown kind throws even where a plain copy would never use
    // it.
    if (!isResampleKind(kind))
        throw std::invalid_argument("unknown resampling kind");
    if (sourceRect.sameSize(destinationRect)) {
        copyFromInRect(destination, source, source.bounds());
        return;
    }
    ImageResampler::resample(destination, source, sourceRect, destinationRect, kind);
}

// The template body is visible only here, so another sample type needs its own instantiation to
// link.
template void resample<uchar>(Image<uchar>&, const Image<uchar>&, const Rect&, const Rect&, int);
template void resample<ushort>(Image<ushort>&, const Image<ushort>&, const Rect&, const Rect&, int);

} // namespace lustrane
