#pragma once

#include "effects/corona/CoronaSettings.h"
#include "effects/frame/EffectRenderStageTask.h"

namespace lustrane {

// The corona over the task's part: radiating from the selection's edges (the
// first task of the render builds every part's field) or from its centre.
template <class T> class CoronaRenderStageTask : public EffectRenderStageTask<T> {
public:
    using EffectRenderStageTask<T>::EffectRenderStageTask;

    void run() override;

    // The render's settings, which the stage read for every task.
    const CoronaSettings& settings() const;
};

extern template class CoronaRenderStageTask<uchar>;
extern template class CoronaRenderStageTask<ushort>;

} // namespace lustrane
