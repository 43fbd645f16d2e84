#pragma once

#include "effects/frame/EffectRenderStageTask.h"
#include "effects/ripples/RipplesSettings.h"

namespace lustrane {

// The water over the task's part: its heights and coverage, then the picture
// seen through it, with the reflection map and the light's highlight.
template <class T> class RipplesRenderStageTask : public EffectRenderStageTask<T> {
public:
    using EffectRenderStageTask<T>::EffectRenderStageTask;

    void run() override;
};

extern template class RipplesRenderStageTask<uchar>;
extern template class RipplesRenderStageTask<ushort>;

} // namespace lustrane
