/*
 * Runs the two kinds of smoke task. The set-up task builds one SmokePlumes into a render slot; a
 * drawing task copies its input, gathers density and light into two float planes and composites
 * them over the copy. Drawing finds the slot without creating it, so a missing or unfinished build
 * leaves the plain copy.
 */
#include "effects/smoke/SmokeRenderStageTask.h"

#include "effects/smoke/SmokePlumes.h"
#include "effects/smoke/SmokeRenderPipeline.h"
#include "image/BadAllocation.h"
#include "image/ProgressRange.h"

#include <new>

namespace lustrane {

template <class T> void SmokeSetupRenderStageTask<T>::run() {
    const RenderContext<T>& context = *this->context;
    SmokePlumes<T>& plumes = this->template renderSlot<SmokePlumes<T>>();
    // Later tiles of the render find the smoke built for the same shape.
    if (plumes.ready || !context.parameters)
        return;
    buildSmokePlumes(plumes, context, renderSettings<SmokeSettings>(context), this->sink.get());
    // Set last, since buildSmokePlumes throws on abort or failure: a broken build must not look
    // ready.
    plumes.ready = true;
}

template <class T> void SmokeRenderStageTask<T>::run() {
    const RenderContext<T>& context = this->renderContext();
    context.checkAbort();
    Image<T>& out = *this->outputView;
    // Copied before the checks below, so that returning early still leaves the input picture in
    // the output.
    if (context.input)
        out.copyOverlapFrom(*context.input);
    const SmokePlumes<T>* plumes = this->template findRenderSlot<SmokePlumes<T>>();
    if (!plumes || !plumes->ready || plumes->runs.empty() || out.bounds().isEmpty())
        return;
    const SmokeSettings& settings = renderSettings<SmokeSettings>(context);
    std::unique_ptr<SingleChannelImage<float>> density, light;
    try {
        density = std::make_unique<SingleChannelImage<float>>(out.bounds());
        light = std::make_unique<SingleChannelImage<float>>(out.bounds());
    } catch (const std::bad_alloc&) {
        throw BadAllocation();
    }
    density->fill(0.0f);
    light->fill(0.0f);
    ProgressUpdateSink* sink = this->sinkPointer();
    {
        ProgressRange range(sink, 0.0, 0.9);
        accumulateSmoke(*plumes, settings, context, *density, *light, sink ? &range : nullptr);
    }
    {
        ProgressRange range(sink, 0.9, 1.0);
        compositeSmoke(settings, context, *density, *light, out, sink ? &range : nullptr);
    }
}

// The bodies live here and the header declares these as extern, so both sample types must be
// instantiated here.
template class SmokeSetupRenderStageTask<uchar>;
template class SmokeSetupRenderStageTask<ushort>;
template class SmokeRenderStageTask<uchar>;
template class SmokeRenderStageTask<ushort>;

} // namespace lustrane
