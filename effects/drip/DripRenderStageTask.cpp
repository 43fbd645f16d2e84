#include "effects/drip/DripRenderStageTask.h"

#include "effects/drip/DripRenderPipeline.h"
#include "effects/drip/DripShape.h"

#include <mutex>

namespace lustrane {

template <class T> const DripSettings& DripRenderStageTask<T>::settings() const {
    return static_cast<const DripRenderStage<T>*>(this->stage)->settings();
}

template <class T> void DripRenderStageTask<T>::run() {
    const RenderContext<T>& context = this->renderContext();
    context.checkAbort();
    if (!context.input || !this->outputView)
        return;
    DripShape<T>& shape = context.renderSlots->template slot<DripShape<T>>();
    {
        // One task builds the shape for the render; the others wait for it.
        std::lock_guard<std::mutex> guard(shape.mutex);
        if (!shape.ready) {
            const Rect area = Rect::intersected(dripShapeArea(context, settings()), context.input->bounds());
            if (!area.isEmpty())
                buildDripShape(shape, context, settings(), area, this->sinkPointer());
            shape.ready = true;
        }
    }
    if (shape.drawn)
        writeDripOutput(shape, context, *this->outputView, this->sinkPointer());
    if (ProgressUpdateSink* sink = this->sinkPointer())
        sink->update(1.0);
}

template class DripRenderStageTask<uchar>;
template class DripRenderStageTask<ushort>;

} // namespace lustrane
