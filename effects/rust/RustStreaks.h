#pragma once

#include "image/AbortTester.h"
#include "image/Image.h"
#include "image/ProgressUpdateSink.h"
#include "image/VTResult.h"

#include <type_traits>

namespace lustrane {

// Smears the image downwards in place: every pixel gets the colour of the
// pixels above it in its column laid over its own, the carried alpha fading
// by exp(-d / length²) at the d-th row after the column's last pixel whose
// alpha is above a hundredth. Columns are independent. Throws std::bad_alloc
// and RenderAbortException; otherwise 0.
VTResult smearStreaks8(Image<uchar>& image, double length, const AbortTester& abortTester,
                       ProgressUpdateSink* sink, double from, double to);
VTResult smearStreaks16(Image<ushort>& image, double length, const AbortTester& abortTester,
                        ProgressUpdateSink* sink, double from, double to);
// The two above by sample type, for the templated layers.
template <class T>
VTResult smearStreaks(Image<T>& image, double length, const AbortTester& abortTester,
                      ProgressUpdateSink* sink, double from, double to) {
    static_assert(std::is_same<T, uchar>::value || std::is_same<T, ushort>::value, "8- or 16-bit samples");
    if constexpr (std::is_same<T, uchar>::value)
        return smearStreaks8(image, length, abortTester, sink, from, to);
    else
        return smearStreaks16(image, length, abortTester, sink, from, to);
}

} // namespace lustrane
