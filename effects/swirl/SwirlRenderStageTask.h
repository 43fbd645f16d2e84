#pragma once

#include "effects/frame/EffectRenderStageTask.h"
#include "render/RenderStageTask.h"

namespace lustrane {

// Builds the render's flow field and streak image once, at the first tile, into the render's slots.
template <class T> class SwirlSetupRenderStageTask : public RenderStageTask<T> {
public:
    using RenderStageTask<T>::RenderStageTask;

    void run() override;
};

// Smears the streak image along the flow field over the task's part, then the selection.
template <class T> class SwirlRenderStageTask : public EffectRenderStageTask<T> {
public:
    using EffectRenderStageTask<T>::EffectRenderStageTask;

    void run() override;
};

extern template class SwirlSetupRenderStageTask<uchar>;
extern template class SwirlSetupRenderStageTask<ushort>;
extern template class SwirlRenderStageTask<uchar>;
extern template class SwirlRenderStageTask<ushort>;

} // namespace lustrane
