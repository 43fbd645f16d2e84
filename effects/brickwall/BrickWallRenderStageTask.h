#pragma once

#include "effects/frame/EffectRenderStageTask.h"

namespace lustrane {

// Bricks and mortar over the task's part: a height field and colours in one
// pass, shading by the field's slope in the next, then the selection.
template <class T> class BrickWallRenderStageTask : public EffectRenderStageTask<T> {
public:
    using EffectRenderStageTask<T>::EffectRenderStageTask;

    void run() override;
};

extern template class BrickWallRenderStageTask<uchar>;
extern template class BrickWallRenderStageTask<ushort>;

} // namespace lustrane
