#pragma once

#include "effects/frame/EffectRenderStageTask.h"
#include "render/RenderStageTask.h"

namespace lustrane {

// Computes the render's distance field (GlowField) once, at the first tile.
template <class T> class GlowSetupStageTask : public RenderStageTask<T> {
public:
    using RenderStageTask<T>::RenderStageTask;

    void run() override;
};

// The glow over the task's part: the render's distances, distorted, looked up
// in the render's colour table and laid over (or under) the picture.
template <class T> class GlowRenderStageTask : public EffectRenderStageTask<T> {
public:
    using EffectRenderStageTask<T>::EffectRenderStageTask;

    void run() override;
};

extern template class GlowSetupStageTask<uchar>;
extern template class GlowSetupStageTask<ushort>;
extern template class GlowRenderStageTask<uchar>;
extern template class GlowRenderStageTask<ushort>;

} // namespace lustrane
