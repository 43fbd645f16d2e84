#pragma once

#include "effects/frame/EffectRenderStageTask.h"
#include "effects/reptileskin/ReptileSkinSettings.h"

namespace lustrane {

// Fills the render's noise images once, before the first tile's scales read them.
template <class T> class ReptileSkinSetupRenderStageTask : public RenderStageTask<T> {
public:
    ReptileSkinSetupRenderStageTask(RenderStage<T>* stage, const RenderContext<T>* context)
        : RenderStageTask<T>(stage, context) {}

    void run() override;
};

// Paints the scales of the lattice over the task's part, one cell after the
// other, later ones over earlier ones.
template <class T> class ReptileSkinRenderStageTask : public EffectRenderStageTask<T> {
public:
    using EffectRenderStageTask<T>::EffectRenderStageTask;

    void run() override;
};

extern template class ReptileSkinSetupRenderStageTask<uchar>;
extern template class ReptileSkinSetupRenderStageTask<ushort>;
extern template class ReptileSkinRenderStageTask<uchar>;
extern template class ReptileSkinRenderStageTask<ushort>;

} // namespace lustrane
