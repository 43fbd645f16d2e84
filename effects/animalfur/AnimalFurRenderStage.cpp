#include "effects/animalfur/AnimalFurRenderStage.h"

#include "effects/animalfur/AnimalFurFilter.h"
#include "effects/animalfur/AnimalFurParameterKeys.h"
#include "effects/animalfur/AnimalFurTaskHelpers.h"
#include "effects/frame/EffectParameters.h"

namespace lustrane {

template <class T>
RenderStageTaskList<T> AnimalFurRenderStage<T>::createTasks(int count, const RenderContext<T>& context) {
    RenderStageTaskList<T> tasks;
    if (!context.output)
        return tasks;
    for (const Rect& part : context.output->bounds().splitIntoParts(count < 1 ? 1 : count))
        if (!part.isEmpty())
            tasks.push_back(std::make_shared<AnimalFurRenderStageTask<T>>(this, &context, part, m_cache));
    return tasks;
}

template <class T>
void AnimalFurRenderStage<T>::inputRectForOutput(const Rect& outputTile, const Rect& scaledMaskRect,
                                                 const RenderContext<T>& context, const IntSize&,
                                                 Rect& inputRect) {
    const ParameterMap& p = *context.parameters;
    // Full-size lengths whatever the scale: the larger reach is always enough.
    const double length = hairLengthPixels(p, context.wholeImageBounds, 1.0);
    const double width = 0.1 * strandWidthBase(p, context.wholeImageBounds, 1.0);
    inputRect = outputTile.inflated(workingMargin(length, width));
    if (getBoolParameter(p, animalfur::SeamlessTile) && !inputRect.isInside(scaledMaskRect))
        inputRect = scaledMaskRect;
}

template class AnimalFurRenderStage<uchar>;
template class AnimalFurRenderStage<ushort>;

} // namespace lustrane
