#include "effects/bevel/BevelShapeTask.h"

#include "effects/bevel/BevelFilter.h"
#include "effects/bevel/BevelRenderPipeline.h"

namespace lustrane {

template <class T> void BevelShapeTask<T>::run() {
    auto* pipeline = this->stage ? dynamic_cast<BevelRenderPipeline<T>*>(this->stage->pipeline) : nullptr;
    if (!pipeline || !this->context)
        return;
    const BevelSettings settings = BevelSettings::read(*this->context);
    const std::shared_ptr<const BevelShape<T>> made = pipeline->shape();
    if (made && made->fits(*this->context, settings.measureLimit))
        return;
    // The tiles cover what the filter draws into, as the render engine asks it.
    const RenderContext<T>& cx = *this->context;
    Rect area;
    if (const auto* filter = dynamic_cast<const BevelFilter*>(pipeline->filter()))
        area =
            filter
                ->outputRectForInput(cx.scaledMaskRect, cx.wholeImageBounds, cx.inverseScale, *cx.parameters)
                .intersected(cx.outputRect);
    pipeline->publishShape(makeBevelShape(cx, settings, true, area, pipeline->spares()));
}

template class BevelShapeTask<uchar>;
template class BevelShapeTask<ushort>;

} // namespace lustrane
