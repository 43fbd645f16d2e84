#include "effects/animalfur/AnimalFurRenderStage.h"

#include "effects/animalfur/AnimalFurCoatCache.h"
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
    const Rect tile = context.output->bounds();
    // The tasks share the tile's coat and free it when they are done.
    const std::shared_ptr<const Image<T>> coat = m_coats ? m_coats->take(tile) : nullptr;
    for (const Rect& part : tile.splitIntoParts(count < 1 ? 1 : count))
        if (!part.isEmpty())
            tasks.push_back(
                std::make_shared<AnimalFurRenderStageTask<T>>(this, &context, part, m_cache, coat));
    return tasks;
}

template <class T>
Rect animalFurInputRect(const Rect& outputTile, const Rect& scaledMaskRect, const RenderContext<T>& context) {
    const ParameterMap& p = *context.parameters;
    // Full-size lengths whatever the scale: the larger reach is always enough.
    const double length = hairLengthPixels(p, context.wholeImageBounds, 1.0);
    const double width = 0.1 * strandWidthBase(p, context.wholeImageBounds, 1.0);
    Rect inputRect = outputTile.inflated(workingMargin(length, width));
    if (getBoolParameter(p, animalfur::SeamlessTile) && !inputRect.isInside(scaledMaskRect))
        inputRect = scaledMaskRect;
    return inputRect;
}

template class AnimalFurRenderStage<uchar>;
template class AnimalFurRenderStage<ushort>;
template Rect animalFurInputRect(const Rect&, const Rect&, const RenderContext<uchar>&);
template Rect animalFurInputRect(const Rect&, const Rect&, const RenderContext<ushort>&);

} // namespace lustrane
