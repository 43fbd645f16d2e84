#pragma once

#include "effects/frame/EffectRenderStageTask.h"
#include "render/RenderStageTask.h"

namespace lustrane {

template <class T> struct ExtrudeSideColors;

// Makes the render's side colours in the render's slots, at the first tile
// (and again only for a tile whose input shows another part of the shape).
template <class T> class ExtrudeSideColorsTask : public RenderStageTask<T> {
public:
    using RenderStageTask<T>::RenderStageTask;

    void run() override;
};

// Sweeps the side colours into the side faces of the task's part, smooths
// them and lays the shape and its sides over the output.
template <class T> class ExtrudeRenderStageTask : public EffectRenderStageTask<T> {
public:
    using EffectRenderStageTask<T>::EffectRenderStageTask;

    void run() override;

private:
    // The front face over the side faces over the output, in rect.
    void composite(const ExtrudeSideColors<T>& side, const Image<T>& sideFaces, const Rect& rect);
};

extern template class ExtrudeSideColorsTask<uchar>;
extern template class ExtrudeSideColorsTask<ushort>;
extern template class ExtrudeRenderStageTask<uchar>;
extern template class ExtrudeRenderStageTask<ushort>;

} // namespace lustrane
