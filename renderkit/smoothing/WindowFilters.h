#pragma once

#include "image/AbortTester.h"
#include "image/Image.h"
#include "image/ProgressUpdateSink.h"

#include <memory>

namespace lustrane {

// In-place window filters of float fields, each working from a zero-padded copy. The half width is
// r = size / 2 (toward zero); the square window is (2r + 1)² samples centred on the pixel, so an
// even size gets one more sample per side than its number says. checkAbort is polled once per row
// (per column for the box mean) and throws out of the filter, leaving the field partly filtered.

// Room for a filter's padded copy. A caller that runs several filters one after another passes
// the same one to each, so that their copies share one allocation instead of faulting in fresh
// pages every time.
class WindowScratch {
public:
    // Room for rows × stride samples one after another, their values unset.
    float* reserve(std::int32_t stride, std::int32_t rows);

private:
    // An image for its allocation: a large one sits on huge pages, which fault in far faster.
    std::unique_ptr<SingleChannelImage<float>> m_samples;
};

// Each sample becomes the mean of the window samples above 0 that differ from the centre sample
// by less than threshold; 0 when none does.
void similarNeighbourMean(SingleChannelImage<float>& field, int size, double threshold,
                          const AbortTester& abortTester, ProgressUpdateSink* sink,
                          WindowScratch* scratch = nullptr);
// Each sample becomes the mean of the window samples above threshold; 0 when none is.
void meanAboveThreshold(SingleChannelImage<float>& field, int size, double threshold,
                        const AbortTester& abortTester, ProgressUpdateSink* sink,
                        WindowScratch* scratch = nullptr);
// Each sample becomes the sum of the 2r + 1 samples of its row centred on it, divided by size
// itself (not by 2r + 1).
void horizontalBoxMean(SingleChannelImage<float>& field, int size, const AbortTester& abortTester,
                       ProgressUpdateSink* sink);

} // namespace lustrane
