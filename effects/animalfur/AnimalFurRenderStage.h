#pragma once

#include "effects/animalfur/AnimalFurRenderStageTask.h"
#include "render/RenderStage.h"

namespace lustrane {

template <class T> class AnimalFurRootCache;

// The fur: one task per near-square part of the tile, reading the input around the tile as
// far as the strands that reach it are rooted.
template <class T> class AnimalFurRenderStage : public RenderStage<T> {
public:
    AnimalFurRenderStage(RenderPipeline<T>* pipeline, AnimalFurRootCache<T>* cache)
        : RenderStage<T>(pipeline), m_cache(cache) {}

    RenderStageTaskList<T> createTasks(int count, const RenderContext<T>& context) override;
    void inputRectForOutput(const Rect& outputTile, const Rect& scaledMaskRect,
                            const RenderContext<T>& context, const IntSize& scaledSize,
                            Rect& inputRect) override;
    double progressWeight(const RenderContext<T>&) override { return 1.0; }

private:
    AnimalFurRootCache<T>* m_cache;
};

// Walks the whole shape once per render for the fur stage that follows: one task, no input
// read, no output written.
template <class T> class AnimalFurRootStage : public RenderStage<T> {
public:
    AnimalFurRootStage(RenderPipeline<T>* pipeline, AnimalFurRootCache<T>* cache)
        : RenderStage<T>(pipeline), m_cache(cache) {}

    RenderStageTaskList<T> createTasks(int, const RenderContext<T>& context) override {
        return RenderStageTaskList<T>{std::make_shared<AnimalFurRootTask<T>>(this, &context, m_cache)};
    }
    // The walk happens at the first tile only; later tiles find it done.
    double progressWeight(const RenderContext<T>& context) override {
        return context.tileIndex == 0 ? 0.5 : 0.01;
    }

private:
    AnimalFurRootCache<T>* m_cache;
};

extern template class AnimalFurRenderStage<uchar>;
extern template class AnimalFurRenderStage<ushort>;

} // namespace lustrane
