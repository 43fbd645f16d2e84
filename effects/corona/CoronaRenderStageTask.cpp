#include "effects/corona/CoronaRenderStageTask.h"

#include "effects/corona/CoronaPasses.h"
#include "effects/corona/CoronaRenderPipeline.h"
#include "effects/frame/SelectionMask.h"
#include "image/ProgressRange.h"

#include <mutex>

namespace lustrane {

template <class T> CoronaSettings CoronaShared<T>::readSettings(const RenderContext<T>& context) {
    return CoronaSettings::read(*context.parameters, context.wholeImageBounds, context.inverseScale,
                                context.nonFinal, context.laminor, CoronaSettings::newLayerPreference());
}

template <class T>
void CoronaShared<T>::build(const RenderContext<T>& context, const CoronaSettings& s,
                            ProgressUpdateSink* sink) {
    std::lock_guard<std::mutex> guard(mutex);
    if (ready)
        return;
    behind = s.maskSelection && context.transparencyIsMask;
    table.build(s, context.output->format);
    noise = std::make_unique<CoronaNoise>(s, context.inverseScale);
    selection = makeSelectionMask<T>(context.scaledMask, context.scaledImageBounds);
    if (s.radiate)
        buildSelectionFields(*this, context, s, sink);
    ready = true;
}

template <class T> const CoronaSettings& CoronaRenderStageTask<T>::settings() const {
    return static_cast<const CoronaRenderStage<T>*>(this->stage)->settings();
}

template <class T> void CoronaRenderStageTask<T>::run() {
    const RenderContext<T>& context = this->renderContext();
    context.checkAbort();
    if (!this->outputView)
        return;
    const CoronaSettings& s = settings();
    ProgressUpdateSink* sink = this->sinkPointer();
    Image<T>& out = *this->outputView;

    CoronaShared<T>& shared = context.renderSlots->template slot<CoronaShared<T>>();
    shared.build(context, s, sink);
    if (s.radiate) {
        // Each part over the result of the ones before it.
        for (const CoronaComponentField& part : shared.components) {
            const Rect r = Rect::intersected(part.intensity->bounds(), out.bounds());
            if (!r.isEmpty())
                compositeCorona(shared, context, s, *part.intensity, shared.behind, out, r, sink, 0.9, 1.0);
        }
    } else {
        const auto field = buildCenterField(shared, context, s, out.bounds(), sink);
        SingleChannelImage<float> none(Rect(0, 0, 1, 1));
        none.fill(0.0f);
        compositeCorona(shared, context, s, field ? *field : none,
                        s.maskSelection && context.transparencyIsMask, out, out.bounds(), sink, 0.8, 1.0);
    }
    if (sink)
        sink->update(1.0);
}

template struct CoronaShared<uchar>;
template struct CoronaShared<ushort>;
template class CoronaRenderStageTask<uchar>;
template class CoronaRenderStageTask<ushort>;

} // namespace lustrane
