#include "effects/bevel/BevelShapeTask.h"

#include "effects/bevel/BevelRenderPipeline.h"
#include "filter/Filter.h"

namespace lustrane {

template <class T> void BevelShapeTask<T>::run() {
    if (!this->context)
        return;
    const RenderContext<T>& cx = *this->context;
    // Later tiles of the render find the shape made for the same context.
    const BevelSettings& settings = renderSettings<BevelSettings>(cx);
    BevelRenderShape<T>& made = this->template renderSlot<BevelRenderShape<T>>();
    if (made.shape && made.shape->fits(cx, settings))
        return;
    // The tiles cover what the filter draws into, as the render engine asks it.
    Rect area;
    if (const Filter* filter = this->stage->pipeline->filter())
        area =
            filter
                ->outputRectForInput(cx.scaledMaskRect, cx.wholeImageBounds, cx.inverseScale, *cx.parameters)
                .intersected(cx.outputRect);
    const auto* stage = static_cast<const BevelShapeStage<T>*>(this->stage);
    made.shape = makeBevelShape(cx, settings, true, area, stage->spares());
}

template class BevelShapeTask<uchar>;
template class BevelShapeTask<ushort>;

} // namespace lustrane
