#pragma once

#include "effects/frame/EffectRenderStageTask.h"

namespace lustrane {

// Shades the task's part with the render's glass surface: the picture
// refracted through it, its shadows, tint, body, reflection and highlight.
template <class T> class GlassRenderStageTask : public EffectRenderStageTask<T> {
public:
    using EffectRenderStageTask<T>::EffectRenderStageTask;

    void run() override;
};

extern template class GlassRenderStageTask<uchar>;
extern template class GlassRenderStageTask<ushort>;

} // namespace lustrane
