#pragma once

#include "effects/drip/DripSettings.h"
#include "effects/frame/EffectRenderStageTask.h"

namespace lustrane {

// The task's part of the melted shape and its drips. The first task of the
// render builds them from the whole shape; every task then writes its part.
template <class T> class DripRenderStageTask : public EffectRenderStageTask<T> {
public:
    using EffectRenderStageTask<T>::EffectRenderStageTask;

    void run() override;

    // The render's settings, which the stage read for every task.
    const DripSettings& settings() const;
};

extern template class DripRenderStageTask<uchar>;
extern template class DripRenderStageTask<ushort>;

} // namespace lustrane
