#pragma once

#include "effects/frame/EffectRenderStageTask.h"

namespace lustrane {

// Stones and mortar over the task's part: the heights and unlit colours of the part grown by one
// pixel, then the part lit by the heights' slopes, then the selection.
template <class T> class StoneWallRenderStageTask : public EffectRenderStageTask<T> {
public:
    using EffectRenderStageTask<T>::EffectRenderStageTask;

    void run() override;
};

extern template class StoneWallRenderStageTask<uchar>;
extern template class StoneWallRenderStageTask<ushort>;

} // namespace lustrane
