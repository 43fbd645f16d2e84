#pragma once

#include "effects/frame/EffectRenderStageTask.h"
#include "render/RenderStageTask.h"

namespace lustrane {

// Turns the whole stage input into the normalised gradient of its blurred
// channel, once for every stage input, and leaves it in the render's
// SquintField for the render tasks.
template <class T> class SquintFieldTask : public RenderStageTask<T> {
public:
    using RenderStageTask<T>::RenderStageTask;

    void run() override;
};

// Writes its part of the field as an opaque gray picture.
template <class T> class SquintRenderStageTask : public EffectRenderStageTask<T> {
public:
    using EffectRenderStageTask<T>::EffectRenderStageTask;

    void run() override;
};

extern template class SquintFieldTask<uchar>;
extern template class SquintFieldTask<ushort>;
extern template class SquintRenderStageTask<uchar>;
extern template class SquintRenderStageTask<ushort>;

} // namespace lustrane
