/*
 * Builds the shared shape at most once and lets each task write its own part of it. Tasks fetch
 * the same DripShape from the render's slots; the one that gets the lock first builds it, the
 * others wait and then find it ready.
 */
#include "effects/drip/DripRenderStageTask.h"

#include "effects/drip/DripRenderPipeline.h"
#include "effects/drip/DripShape.h"

#include <mutex>

namespace lustrane {

template <class T>
void DripShape<T>::build(const RenderContext<T>& context, const DripSettings& s, ProgressUpdateSink* sink) {
    std::lock_guard<std::mutex> guard(mutex);
    // Without input the flag stays unset, so a later call that has input can still build.
    if (ready || !context.input)
        return;
    const Rect area = Rect::intersected(dripShapeArea(context, s), context.input->bounds());
    if (!area.isEmpty())
        buildDripShape(*this, context, s, area, sink);
    // Set last, so an exception during the build leaves the shape not ready. An empty area also
    // counts as ready, with drawn still false.
    ready = true;
}

template <class T> const DripSettings& DripRenderStageTask<T>::settings() const {
    return renderSettings<DripSettings>(this->renderContext());
}

template <class T> void DripRenderStageTask<T>::run() {
    const RenderContext<T>& context = this->renderContext();
    context.checkAbort();
    if (!context.input || !this->outputView)
        return;
    DripShape<T>& shape = context.renderSlots->template slot<DripShape<T>>();
    shape.build(context, settings(), this->sinkPointer());
    if (shape.drawn)
        writeDripOutput(shape, context, *this->outputView, this->sinkPointer());
    if (ProgressUpdateSink* sink = this->sinkPointer())
        sink->update(1.0);
}

template struct DripShape<uchar>;
template struct DripShape<ushort>;
template class DripRenderStageTask<uchar>;
template class DripRenderStageTask<ushort>;

} // namespace lustrane
