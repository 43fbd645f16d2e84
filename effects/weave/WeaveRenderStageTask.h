#pragma once

#include "effects/frame/EffectRenderStageTask.h"
#include "render/RenderStageTask.h"

namespace lustrane {

// Builds the render's mask and thread textures once, at the first tile, into the render's slots.
template <class T> class WeaveSetupRenderStageTask : public RenderStageTask<T> {
public:
    using RenderStageTask<T>::RenderStageTask;

    void run() override;
};

// Smears the textures over the task's part, composes the ribbons and the gaps there as the weave
// pattern says, then the selection.
template <class T> class WeaveRenderStageTask : public EffectRenderStageTask<T> {
public:
    using EffectRenderStageTask<T>::EffectRenderStageTask;

    void run() override;
};

extern template class WeaveSetupRenderStageTask<uchar>;
extern template class WeaveSetupRenderStageTask<ushort>;
extern template class WeaveRenderStageTask<uchar>;
extern template class WeaveRenderStageTask<ushort>;

} // namespace lustrane
