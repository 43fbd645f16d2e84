#pragma once

#include "effects/frame/EffectRenderStageTask.h"
#include "image/Image.h"
#include "image/ProgressUpdateSink.h"
#include "render/RenderContext.h"

#include <memory>

namespace lustrane {

struct DiamondPlateSettings;

// The height field of the rotated pattern under a whole tile, smoothed and roughened, made once
// for all the tile's parts.
struct DiamondPlateHeights {
    using Field = DiamondPlateHeights;
    std::shared_ptr<const SingleChannelImage<float>> heights; // null: the tile misses the plate
    float highest = 0.0f;

    template <class T>
    static void make(const RenderContext<T>& context, const Rect& tile, DiamondPlateHeights& made,
                     ProgressUpdateSink* sink);
};

// The tread plate over the task's part: each pixel shaded from the slope of the tile's heights by
// the light and the render's reflection map, over the metal colour.
template <class T> class DiamondPlateRenderStageTask : public EffectRenderStageTask<T> {
public:
    using EffectRenderStageTask<T>::EffectRenderStageTask;

    void run() override;

private:
    void shade(const DiamondPlateSettings& s, const DiamondPlateHeights& heights, const Rect& work);
    void reportProgress(double fraction) const;
};

extern template class DiamondPlateRenderStageTask<uchar>;
extern template class DiamondPlateRenderStageTask<ushort>;

} // namespace lustrane
