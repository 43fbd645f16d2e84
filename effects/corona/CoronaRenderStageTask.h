#pragma once

#include "effects/corona/CoronaSettings.h"
#include "effects/frame/EffectRenderStageTask.h"

namespace lustrane {

// The corona over the task's part: radiating from the selection's edges (the set-up
// stage built every part's field) or from its centre (the tile's field).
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
