#pragma once

#include "image/AbortTester.h"
#include "image/Image.h"
#include "image/ProgressUpdateSink.h"

#include <memory>

namespace lustrane {

struct MarbleSettings;

// The Fractured style's cracks of one render: their coverage and its blurred halo, over the
// scaled picture grown by a margin, so that every part and tile composites the same halo.
struct MarbleVeins {
    static constexpr int kMargin = 10;

    std::unique_ptr<SingleChannelImage<float>> coverage;
    std::unique_ptr<SingleChannelImage<float>> glow;

    // Number of cracks: more with Coverage and smaller features, a quarter (at least 2) when seamless.
    static int veinCount(int coverage, double featureSize, bool seamless);
    // Throws RenderAbortException, std::bad_alloc or RenderException.
    void build(const MarbleSettings& s, const AbortTester& abortTester, ProgressUpdateSink* sink);
};

} // namespace lustrane
