#pragma once

#include "effects/bevel/BevelShape.h"
#include "effects/frame/EffectRenderStageTask.h"

#include <memory>

namespace lustrane {

// A lit, bevelled rim along the shape's edge over the task's part.
template <class T> class BevelRenderStageTask : public EffectRenderStageTask<T> {
public:
    // Takes the render's shape from the pipeline, when there is one.
    BevelRenderStageTask(RenderStage<T>* stage, const RenderContext<T>* context, const Rect& part);

    void run() override;

private:
    std::shared_ptr<const BevelShape<T>> m_shape;
};

extern template class BevelRenderStageTask<uchar>;
extern template class BevelRenderStageTask<ushort>;

} // namespace lustrane
