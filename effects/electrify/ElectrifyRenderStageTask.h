#pragma once

#include "effects/electrify/ElectrifySettings.h"
#include "effects/frame/EffectRenderStageTask.h"

namespace lustrane {

// The arcs that reach into the task's part, with their glow, around the
// selection. The first task of the render places the arcs over the whole
// shape; every task draws from that one set.
template <class T> class ElectrifyRenderStageTask : public EffectRenderStageTask<T> {
public:
    using EffectRenderStageTask<T>::EffectRenderStageTask;

    void run() override;

    // The render's settings, which the stage read for every task.
    const ElectrifySettings& settings() const;
};

extern template class ElectrifyRenderStageTask<uchar>;
extern template class ElectrifyRenderStageTask<ushort>;

} // namespace lustrane
