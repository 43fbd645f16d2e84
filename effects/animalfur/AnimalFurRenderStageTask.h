#pragma once

#include "effects/frame/EffectRenderStageTask.h"

namespace lustrane {

template <class T> class AnimalFurRootCache;

// Hair strands over the task's part: the input (or a coat pattern) copied in, then one
// strand from every root whose strand can reach the part, composited at the end.
template <class T> class AnimalFurRenderStageTask : public EffectRenderStageTask<T> {
public:
    // cache may be null; the task then walks the shape itself.
    AnimalFurRenderStageTask(RenderStage<T>* stage, const RenderContext<T>* context, const Rect& part,
                             AnimalFurRootCache<T>* cache)
        : EffectRenderStageTask<T>(stage, context, part), m_cache(cache) {}

    void run() override;

private:
    AnimalFurRootCache<T>* m_cache;
};

// Builds the render's root set once, before the tasks of the first tile start.
template <class T> class AnimalFurRootTask : public RenderStageTask<T> {
public:
    AnimalFurRootTask(RenderStage<T>* stage, const RenderContext<T>* context, AnimalFurRootCache<T>* cache)
        : RenderStageTask<T>(stage, context), m_cache(cache) {}

    void run() override;

private:
    AnimalFurRootCache<T>* m_cache;
};

extern template class AnimalFurRenderStageTask<uchar>;
extern template class AnimalFurRenderStageTask<ushort>;
extern template class AnimalFurRootTask<uchar>;
extern template class AnimalFurRootTask<ushort>;

} // namespace lustrane
