#pragma once

#include "image/AbortTester.h"
#include "image/Image.h"
#include "image/ProgressUpdateSink.h"

#include <cstdint>

namespace lustrane {

// In place: every sample becomes the sum of the size × size box around it
// divided by size (once per pass, truncating), a vertical pass and then a
// horizontal one. Rows beyond the image read its outside value in the vertical
// pass; columns beyond it count 0 in the horizontal pass. The divisor is size,
// not the window, as the edge profiles expect. Abort and progress per column.
void boxBlur(SingleChannelImage<uchar>& image, std::int32_t size, const AbortTester& abortTester,
             ProgressUpdateSink* sink);
void boxBlur(SingleChannelImage<ushort>& image, std::int32_t size, const AbortTester& abortTester,
             ProgressUpdateSink* sink);

} // namespace lustrane
