#pragma once

#include "effects/frame/EffectRenderStageTask.h"
#include "render/RenderStageTask.h"

namespace lustrane {

// First pass: the ring and height values of rows [rows.top, rows.bottom) of the tile's working area
// grown by one, into the render's rings.
template <class T> class WoodRingStageTask : public RenderStageTask<T> {
public:
    WoodRingStageTask(RenderStage<T>* stage, const RenderContext<T>* context, const Rect& rows)
        : RenderStageTask<T>(stage, context), m_rows(rows) {}

    void run() override;

private:
    Rect m_rows;
};

// Second pass: colours, seams and light over the task's part, then the selection.
template <class T> class WoodRenderStageTask : public EffectRenderStageTask<T> {
public:
    using EffectRenderStageTask<T>::EffectRenderStageTask;

    void run() override;
};

extern template class WoodRingStageTask<uchar>;
extern template class WoodRingStageTask<ushort>;
extern template class WoodRenderStageTask<uchar>;
extern template class WoodRenderStageTask<ushort>;

} // namespace lustrane
