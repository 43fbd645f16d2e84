#pragma once

#include "effects/frame/EffectRenderStageTask.h"

namespace lustrane {

// Paints the sky and the clouds into the task's part, row by row; every
// pixel depends only on its position and the render's settings.
template <class T> class CloudsRenderStageTask : public EffectRenderStageTask<T> {
public:
    using EffectRenderStageTask<T>::EffectRenderStageTask;

    void run() override;
};

extern template class CloudsRenderStageTask<uchar>;
extern template class CloudsRenderStageTask<ushort>;

} // namespace lustrane
