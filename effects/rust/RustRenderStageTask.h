#pragma once

#include "effects/frame/EffectRenderStageTask.h"

namespace lustrane {

// Makes the render's rust layers once, before the first tile's tasks lay them.
template <class T> class RustSetupRenderStageTask : public RenderStageTask<T> {
public:
    RustSetupRenderStageTask(RenderStage<T>* stage, const RenderContext<T>* context)
        : RenderStageTask<T>(stage, context) {}

    void run() override;
};

// Lays the streaks, then the rust, over the task's part of the picture.
template <class T> class RustRenderStageTask : public EffectRenderStageTask<T> {
public:
    using EffectRenderStageTask<T>::EffectRenderStageTask;

    void run() override;
};

extern template class RustSetupRenderStageTask<uchar>;
extern template class RustSetupRenderStageTask<ushort>;
extern template class RustRenderStageTask<uchar>;
extern template class RustRenderStageTask<ushort>;

} // namespace lustrane
