#pragma once

#include "effects/brickwall/BrickWallSettings.h"
#include "effects/frame/EffectRenderStageTask.h"

namespace lustrane {

// Bricks and mortar over the task's part: the heights and colours of a row,
// the row above it shaded by the heights' slope as soon as they are known,
// then the selection.
template <class T> class BrickWallRenderStageTask : public EffectRenderStageTask<T> {
public:
    using EffectRenderStageTask<T>::EffectRenderStageTask;

    void run() override;
};

extern template class BrickWallRenderStageTask<uchar>;
extern template class BrickWallRenderStageTask<ushort>;

} // namespace lustrane
