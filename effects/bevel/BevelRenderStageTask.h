#pragma once

#include "effects/frame/EffectRenderStageTask.h"

namespace lustrane {

// A lit, bevelled rim along the shape's edge over the task's part.
template <class T> class BevelRenderStageTask : public EffectRenderStageTask<T> {
public:
    using EffectRenderStageTask<T>::EffectRenderStageTask;

    void run() override;
};

extern template class BevelRenderStageTask<uchar>;
extern template class BevelRenderStageTask<ushort>;

} // namespace lustrane
