#pragma once

#include "render/RenderStageTask.h"

namespace lustrane {

// Builds the render's light, once, before the first tile's projection tasks
// read it from the render's slots.
template <class T> class BacklightLightStageTask : public RenderStageTask<T> {
public:
    BacklightLightStageTask(RenderStage<T>* stage, const RenderContext<T>* context)
        : RenderStageTask<T>(stage, context) {}

    void run() override;
};

extern template class BacklightLightStageTask<uchar>;
extern template class BacklightLightStageTask<ushort>;

} // namespace lustrane
