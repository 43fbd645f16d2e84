#pragma once

#include "effects/frame/EffectRenderStageTask.h"
#include "render/RenderStageTask.h"

namespace lustrane {

// Builds the render's smoke from the whole shape, once, before the first
// tile's drawing tasks read it from the render's slots.
template <class T> class SmokeSetupRenderStageTask : public RenderStageTask<T> {
public:
    SmokeSetupRenderStageTask(RenderStage<T>* stage, const RenderContext<T>* context)
        : RenderStageTask<T>(stage, context) {}

    void run() override;
};

// The smoke over the task's part of the tile.
template <class T> class SmokeRenderStageTask : public EffectRenderStageTask<T> {
public:
    using EffectRenderStageTask<T>::EffectRenderStageTask;

    void run() override;
};

extern template class SmokeSetupRenderStageTask<uchar>;
extern template class SmokeSetupRenderStageTask<ushort>;
extern template class SmokeRenderStageTask<uchar>;
extern template class SmokeRenderStageTask<ushort>;

} // namespace lustrane
