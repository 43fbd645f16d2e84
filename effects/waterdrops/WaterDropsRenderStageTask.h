#pragma once

#include "effects/frame/EffectRenderStageTask.h"
#include "effects/waterdrops/WaterDropsLayout.h"
#include "effects/waterdrops/WaterDropsSettings.h"
#include "image/ProgressUpdateSink.h"
#include "image/VTResult.h"

#include <memory>
#include <mutex>

namespace lustrane {

// recursiveGaussianBlurFloat's form: a render may be given another (a test's failing one).
using WaterDropsBlurFunction = VTResult (*)(SingleChannelImage<float>&, double, const AbortTester&, bool,
                                            ProgressUpdateSink*, double, double, int);

// The render's drop layout, made by the stage before the first tile's task, and the working memory
// its distance transform leaves for the surface's.
template <class T> struct WaterDropsLayoutSlot {
    std::unique_ptr<const WaterDropsLayout<T>> layout;
    std::shared_ptr<typename WaterDropsLayout<T>::ScratchStore> scratch =
        DistanceTransform<T, float>::makeScratchStore();
};

// The water's surface of the render in render pixels, over the selection's rectangle grown by the
// rise depth: the same for every tile, made by the first tile's task.
struct WaterDropsSurface {
    std::mutex mutex;
    std::unique_ptr<SingleChannelImage<float>> heights, depths;
};

// Water over the tile: the render's drop layout as a coverage field at the render's scale, the
// water's surface over it, then every pixel shaded or, where it is dry, copied from the input.
template <class T> class WaterDropsRenderStageTask : public EffectRenderStageTask<T> {
public:
    using EffectRenderStageTask<T>::EffectRenderStageTask;

    void run() override;
};

extern template class WaterDropsRenderStageTask<uchar>;
extern template class WaterDropsRenderStageTask<ushort>;

} // namespace lustrane
