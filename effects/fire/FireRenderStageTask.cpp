/*
 * Runs the two steps of a Fire render. The setup task builds the flames into a render slot, and
 * the drawing tasks find them there, compute flame values for their part and composite them over a
 * copy of the input.
 */
#include "effects/fire/FireRenderStageTask.h"

#include "effects/fire/FireFlames.h"
#include "effects/fire/FireRenderPipeline.h"
#include "image/BadAllocation.h"
#include "image/ProgressRange.h"

#include <new>

namespace lustrane {

template <class T> void FireSetupRenderStageTask<T>::run() {
    const RenderContext<T>& context = *this->context;
    FireFlames<T>& flames = this->template renderSlot<FireFlames<T>>();
    // Later tiles of the render find the flames built for the same shape.
    if (flames.ready || !context.parameters)
        return;
    buildFireFlames(flames, context, renderSettings<FireSettings>(context), this->sink.get());
    // Set last, so a build that throws on abort or failure does not leave half-built flames marked
    // as usable.
    flames.ready = true;
}

template <class T> void FireRenderStageTask<T>::run() {
    const RenderContext<T>& context = this->renderContext();
    context.checkAbort();
    Image<T>& out = *this->outputView;
    // The input is copied before the early return, so the part shows the plain image when there
    // are no flames to draw.
    if (context.input)
        out.copyOverlapFrom(*context.input);
    const FireFlames<T>* flames = this->template findRenderSlot<FireFlames<T>>();
    if (!flames || !flames->ready || out.bounds().isEmpty())
        return;
    const FireSettings& settings = renderSettings<FireSettings>(context);
    std::unique_ptr<SingleChannelImage<float>> values;
    try {
        values = std::make_unique<SingleChannelImage<float>>(out.bounds());
    } catch (const std::bad_alloc&) {
        throw BadAllocation();
    }
    // The flames are screened into what the image already holds, so it must start at zero.
    values->fill(0.0f);
    ProgressUpdateSink* sink = this->sinkPointer();
    {
        ProgressRange range(sink, 0.0, 0.9);
        accumulateFlames(*flames, settings, context, *values, sink ? &range : nullptr);
    }
    {
        ProgressRange range(sink, 0.9, 1.0);
        compositeFlames(*flames, settings, context, *values, out, sink ? &range : nullptr);
    }
}

template class FireSetupRenderStageTask<uchar>;
template class FireSetupRenderStageTask<ushort>;
template class FireRenderStageTask<uchar>;
template class FireRenderStageTask<ushort>;

} // namespace lustrane
