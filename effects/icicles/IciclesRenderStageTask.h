#pragma once

#include "effects/frame/EffectRenderStageTask.h"
#include "effects/icicles/IciclesPreparation.h"
#include "render/RenderStageTask.h"

namespace lustrane {

// The set-up stage's one task: leaves the render's IciclesPreparation in its
// slots (once, however many tiles follow).
template <class T> class IciclesSetupStageTask : public RenderStageTask<T> {
public:
    using RenderStageTask<T>::RenderStageTask;
    void run() override;
};

// One full-width strip: the icicles and the ice coat that reach its working
// rectangle, then the refracted, tinted and lit ice over the input.
template <class T> class IciclesRenderStageTask : public EffectRenderStageTask<T> {
public:
    using EffectRenderStageTask<T>::EffectRenderStageTask;
    void run() override;
};

extern template class IciclesSetupStageTask<uchar>;
extern template class IciclesSetupStageTask<ushort>;
extern template class IciclesRenderStageTask<uchar>;
extern template class IciclesRenderStageTask<ushort>;

} // namespace lustrane
