#pragma once

#include "image/AbortTester.h"
#include "image/Image.h"
#include "image/ProgressUpdateSink.h"

#include <type_traits>

namespace lustrane {

// In-place separable Gaussian-shaped blur whose radius runs linearly down the rows: inner row y
// (the rows from top + h to bottom - h - 1, h = ceil(startRadius)) uses the kernel of level
// y - top - h, whose radius is startRadius + (endRadius - startRadius) × level / steps. The
// horizontal pass applies each inner row's kernel to that row; the vertical pass spreads each
// inner row into the rows around it with the row's own kernel, so the h rows at either end only
// receive what the inner rows spread into them. Callers grow their region by h on every side and
// pass its height as steps. startRadius must be above 0.
//
// Every channel is blurred in turn; rows and columns are shared out over the thread pool, and
// the result does not depend on how they are shared. checkAbort is polled once per inner row and
// once per column; it throws out of the blur, leaving the image partly blurred.
void variableRadiusBlurImage8(Image<uchar>& image, double startRadius, double endRadius, int steps,
                              const AbortTester& abortTester, ProgressUpdateSink* sink);
void variableRadiusBlurImage16(Image<ushort>& image, double startRadius, double endRadius, int steps,
                               const AbortTester& abortTester, ProgressUpdateSink* sink);
void variableRadiusBlurMask8(SingleChannelImage<uchar>& image, double startRadius, double endRadius,
                             int steps, const AbortTester& abortTester, ProgressUpdateSink* sink);
void variableRadiusBlurMask16(SingleChannelImage<ushort>& image, double startRadius, double endRadius,
                              int steps, const AbortTester& abortTester, ProgressUpdateSink* sink);

// The 8- and 16-bit forms above by sample type, for code templated over it.
template <class T>
void variableRadiusBlurImage(Image<T>& image, double startRadius, double endRadius, int steps,
                             const AbortTester& abortTester, ProgressUpdateSink* sink) {
    static_assert(std::is_same<T, uchar>::value || std::is_same<T, ushort>::value, "8- or 16-bit samples");
    if constexpr (std::is_same<T, uchar>::value)
        variableRadiusBlurImage8(image, startRadius, endRadius, steps, abortTester, sink);
    else
        variableRadiusBlurImage16(image, startRadius, endRadius, steps, abortTester, sink);
}
template <class T>
void variableRadiusBlurMask(SingleChannelImage<T>& image, double startRadius, double endRadius, int steps,
                            const AbortTester& abortTester, ProgressUpdateSink* sink) {
    static_assert(std::is_same<T, uchar>::value || std::is_same<T, ushort>::value, "8- or 16-bit samples");
    if constexpr (std::is_same<T, uchar>::value)
        variableRadiusBlurMask8(image, startRadius, endRadius, steps, abortTester, sink);
    else
        variableRadiusBlurMask16(image, startRadius, endRadius, steps, abortTester, sink);
}

} // namespace lustrane
