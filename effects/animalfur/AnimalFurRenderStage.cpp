#include "effects/animalfur/AnimalFurRenderStage.h"

#include "effects/animalfur/AnimalFurRenderSlots.h"
#include "effects/animalfur/AnimalFurSettings.h"
#include "effects/animalfur/AnimalFurTaskHelpers.h"
#include "effects/animalfur/StrandWorkShare.h"
#include "image/geometry/BalancedParts.h"

#include <algorithm>
#include <optional>

namespace lustrane {

template <class T>
RenderStageTaskList<T> AnimalFurRenderStage<T>::createTasks(int count, const RenderContext<T>& context) {
    RenderStageTaskList<T> tasks;
    if (!context.output)
        return tasks;
    const Rect tile = context.output->bounds();
    const AnimalFurSettings& settings = renderSettings<AnimalFurSettings>(context);
    RenderSlots& shared = *context.renderSlots;
    // The tasks share the tile's coat and free it when they are done.
    std::shared_ptr<const Image<T>> coat;
    if (AnimalFurTileCoat<T>* drawn = shared.findMutable<AnimalFurTileCoat<T>>()) {
        if (drawn->tile == tile)
            coat = std::move(drawn->image);
        shared.clear<AnimalFurTileCoat<T>>();
    }
    const AnimalFurRenderRoots<T>* found = shared.find<AnimalFurRenderRoots<T>>();
    const std::shared_ptr<const AnimalFurRootSet<T>> roots = found ? found->set : nullptr;
    // Threads run at uneven speeds and parts' costs are only estimated: a task done early takes over
    // halves of parts still being painted. A half is at least two strand reaches across, so that
    // its two sides share few strands, and a thousand roots are worth the set-up.
    std::shared_ptr<StrandWorkShare> share;
    if (count > 1) {
        const std::optional<int> reach =
            strandReachPixels(roots ? roots->hairLength() : 0.0, settings.strandWidth);
        if (reach && *reach > 0)
            share = std::make_shared<StrandWorkShare>(2 * *reach, 1000);
    }
    for (const Rect& part : parts(tile, count < 1 ? 1 : count, context, settings, roots.get()))
        if (!part.isEmpty())
            tasks.push_back(
                std::make_shared<AnimalFurRenderStageTask<T>>(this, &context, part, roots, coat, share));
    return tasks;
}

template <class T>
RectList AnimalFurRenderStage<T>::parts(const Rect& tile, int count, const RenderContext<T>& context,
                                        const AnimalFurSettings& settings,
                                        const AnimalFurRootSet<T>* roots) const {
    if (count <= 1 || !roots || !context.input)
        return tile.splitIntoParts(count);
    // A part's time goes to the strands of every root within a strand's reach, each traced and
    // walked along its length, and to its pixels: the root density keeps about the same number of
    // strands over each pixel whatever the settings. Measured, a pixel costs about what five steps
    // of a strand do.
    const double length = roots->hairLength();
    const double width = settings.strandWidth;
    const Rect inputBounds = context.input->bounds();
    const Rect shape = furShapeBounds(context);
    const Rect* wrapTile = settings.seamless ? &context.scaledMaskRect : nullptr;
    // Without fur outside the selection, strands are drawn only within the mask's bounds.
    const Rect drawn = settings.drawsOutside ? tile : roots->mask().bounds();
    return BalancedParts::split(tile, count, [&](const Rect& part) {
        const Rect layer = Rect::intersected(part, drawn);
        if (layer.isEmpty())
            return 0.0;
        const RectList reach = furReach(layer, inputBounds, shape, length, width, wrapTile).roots;
        return double(roots->rootsNear(reach)) * length +
               5.0 * double(layer.width()) * double(layer.height());
    });
}

template <class T>
RenderStageTaskList<T> AnimalFurRootStage<T>::createTasks(int, const RenderContext<T>& context) {
    // The render's settings, read here on the driving thread before either task runs.
    renderSettings<AnimalFurSettings>(context);
    return RenderStageTaskList<T>{std::make_shared<AnimalFurRootTask<T>>(this, &context),
                                  std::make_shared<AnimalFurCoatTask<T>>(this, &context)};
}

template <class T>
Rect animalFurInputRect(const Rect& outputTile, const Rect& scaledMaskRect, const RenderContext<T>& context) {
    const AnimalFurSettings& s = renderSettings<AnimalFurSettings>(context);
    // Full-size lengths whatever the scale: the larger reach is always enough.
    int margin = workingMargin(s.fullHairLength, s.fullStrandWidth);
    // A coat is drawn beyond the strands' reach, and reads the input's alpha there.
    if (s.patterned && !s.seamless)
        margin = std::max(margin, coatMargin(s.fullHairLength, s.fullStrandWidth).value_or(margin));
    Rect inputRect = outputTile.inflated(margin);
    if (s.seamless && !inputRect.isInside(scaledMaskRect))
        inputRect = scaledMaskRect;
    return inputRect;
}

template class AnimalFurRenderStage<uchar>;
template class AnimalFurRenderStage<ushort>;
template class AnimalFurRootStage<uchar>;
template class AnimalFurRootStage<ushort>;
template Rect animalFurInputRect(const Rect&, const Rect&, const RenderContext<uchar>&);
template Rect animalFurInputRect(const Rect&, const Rect&, const RenderContext<ushort>&);

} // namespace lustrane
