#pragma once

#include "effects/frame/EffectRenderStageTask.h"
#include "image/ProgressRange.h"

namespace lustrane {

class BacklightLight;

// Projects the render's shared light in slices that grow towards the
// in-preview point, each coloured by the gradient, and composites the glow
// over the input in the task's part.
template <class T> class BacklightRenderStageTask : public EffectRenderStageTask<T> {
public:
    using EffectRenderStageTask<T>::EffectRenderStageTask;

    void run() override;

private:
    // Fills the glow of glowRect row by row and composites every row over the output.
    void projectLight(const BacklightLight& light, const Rect& glowRect, ProgressRange& progress);
};

extern template class BacklightRenderStageTask<uchar>;
extern template class BacklightRenderStageTask<ushort>;

} // namespace lustrane
