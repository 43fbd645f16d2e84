#pragma once

#include "render/RenderStageTask.h"

namespace lustrane {

// Draws the Fractured style's cracks and their halo once per render, before the first
// tile's tasks composite them from the render's slots.
template <class T> class MarbleVeinStageTask : public RenderStageTask<T> {
public:
    MarbleVeinStageTask(RenderStage<T>* stage, const RenderContext<T>* context)
        : RenderStageTask<T>(stage, context) {}

    void run() override;
};

extern template class MarbleVeinStageTask<uchar>;
extern template class MarbleVeinStageTask<ushort>;

} // namespace lustrane
