#pragma once

#include "effects/frame/EffectRenderStageTask.h"

#include <memory>

namespace lustrane {

template <class T> class AnimalFurRootSet;
template <class T> class AnimalFurStrandJob;
class StrandWorkShare;

// Hair strands over the task's part: the input (or a coat pattern) copied in, then one
// strand from every root whose strand can reach the part, composited at the end.
template <class T> class AnimalFurRenderStageTask : public EffectRenderStageTask<T> {
public:
    // roots: the render's walk over the shape, or null (the task then walks it itself). coat: the tile's coat
    // pattern, or null (the task then draws the part of it that it reads). share: the board on which the
    // tile's tasks share their strands, or null (the part is then painted by its own task alone).
    AnimalFurRenderStageTask(RenderStage<T>* stage, const RenderContext<T>* context, const Rect& part,
                             std::shared_ptr<const AnimalFurRootSet<T>> roots = nullptr,
                             std::shared_ptr<const Image<T>> coat = nullptr,
                             std::shared_ptr<StrandWorkShare> share = nullptr)
        : EffectRenderStageTask<T>(stage, context, part), m_roots(std::move(roots)), m_coat(std::move(coat)),
          m_share(std::move(share)) {}

    void run() override;

private:
    void paintPart();
    // The coat over area: the tile's when it covers area, else drawn here; null when area is empty.
    std::shared_ptr<const Image<T>> coatOver(const Rect& area, const SingleChannelImage<T>& mask);
    // The strands of the roots in rootRects, set up to paint the fur layer over furRect.
    std::shared_ptr<AnimalFurStrandJob<T>> strandJob(const Rect& furRect, const RectList& rootRects,
                                                     const std::shared_ptr<const AnimalFurRootSet<T>>& roots,
                                                     const std::shared_ptr<const Image<T>>& coat);

    std::shared_ptr<const AnimalFurRootSet<T>> m_roots;
    std::shared_ptr<const Image<T>> m_coat;
    std::shared_ptr<StrandWorkShare> m_share;
};

// Builds the render's root set once, before the fur tasks of the first tile start, and leaves it
// in the render's slots.
template <class T> class AnimalFurRootTask : public RenderStageTask<T> {
public:
    AnimalFurRootTask(RenderStage<T>* stage, const RenderContext<T>* context)
        : RenderStageTask<T>(stage, context) {}

    void run() override;
};

// Draws the coat pattern of the whole tile in parallel bands and leaves it in the render's slots
// for the tile's fur tasks; nothing for the picture's own colours. Runs beside the root walk, so
// it needs nothing of it.
template <class T> class AnimalFurCoatTask : public RenderStageTask<T> {
public:
    AnimalFurCoatTask(RenderStage<T>* stage, const RenderContext<T>* context)
        : RenderStageTask<T>(stage, context) {}

    void run() override;
};

extern template class AnimalFurRenderStageTask<uchar>;
extern template class AnimalFurRenderStageTask<ushort>;
extern template class AnimalFurRootTask<uchar>;
extern template class AnimalFurRootTask<ushort>;
extern template class AnimalFurCoatTask<uchar>;
extern template class AnimalFurCoatTask<ushort>;

} // namespace lustrane
