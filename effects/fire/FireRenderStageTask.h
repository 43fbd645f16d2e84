#pragma once

#include "effects/frame/EffectRenderStageTask.h"
#include "render/RenderStageTask.h"

namespace lustrane {

// Builds the render's flames from the whole shape, once, before the first
// tile's drawing tasks read them from the render's slots.
template <class T> class FireSetupRenderStageTask : public RenderStageTask<T> {
public:
    FireSetupRenderStageTask(RenderStage<T>* stage, const RenderContext<T>* context)
        : RenderStageTask<T>(stage, context) {}

    void run() override;
};

// The flames over the task's part of the tile.
template <class T> class FireRenderStageTask : public EffectRenderStageTask<T> {
public:
    using EffectRenderStageTask<T>::EffectRenderStageTask;

    void run() override;
};

extern template class FireSetupRenderStageTask<uchar>;
extern template class FireSetupRenderStageTask<ushort>;
extern template class FireRenderStageTask<uchar>;
extern template class FireRenderStageTask<ushort>;

} // namespace lustrane
