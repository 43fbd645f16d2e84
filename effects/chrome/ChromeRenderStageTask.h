#pragma once

#include "effects/frame/EffectRenderStageTask.h"

namespace lustrane {

// Polished metal over the task's part: the bevel's heights around the part,
// then each pixel mirrors the render's reflection map by the slope, takes the
// light's highlight and the tint, and is laid over the picture by how far it
// lies from the shape's edge.
template <class T> class ChromeRenderStageTask : public EffectRenderStageTask<T> {
public:
    using EffectRenderStageTask<T>::EffectRenderStageTask;

    void run() override;
};

extern template class ChromeRenderStageTask<uchar>;
extern template class ChromeRenderStageTask<ushort>;

} // namespace lustrane
