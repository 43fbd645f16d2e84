#pragma once

#include "effects/bevel/BevelRenderStageTask.h"
#include "effects/bevel/BevelShape.h"
#include "effects/bevel/BevelShapeTask.h"
#include "effects/frame/EffectRenderPipeline.h"
#include "effects/frame/EffectRenderStage.h"

#include <atomic>
#include <memory>

namespace lustrane {

template <class T> class BevelShapeStage : public SetupRenderStage<T, BevelShapeTask<T>> {
public:
    using SetupRenderStage<T, BevelShapeTask<T>>::SetupRenderStage;
};

template <class T> class BevelRenderPipeline;

template <class T> class BevelRenderStage : public EffectRenderStage<T, BevelRenderStageTask<T>> {
public:
    using EffectRenderStage<T, BevelRenderStageTask<T>>::EffectRenderStage;

    // Every task copies the input over its part before it reads the part, so
    // the driver need not copy it there first.
    Rect overwrittenRect(const Rect& outputTile, const RenderContext<T>& context) override {
        (void)context;
        return outputTile;
    }

    // The tasks hold the shape from here on; the pipeline lets it go with the
    // last tile's tasks, so that it does not outlive the render.
    RenderStageTaskList<T> createTasks(int count, const RenderContext<T>& context) override {
        RenderStageTaskList<T> tasks =
            EffectRenderStage<T, BevelRenderStageTask<T>>::createTasks(count, context);
        if (context.tileIndex + 1 >= context.tileCount)
            if (auto* pipeline = dynamic_cast<BevelRenderPipeline<T>*>(this->pipeline))
                pipeline->publishShape(nullptr);
        return tasks;
    }
};

// Smaller tiles than most effects: every task keeps two float maps over its
// part grown by the bevel width.
template <class T>
class BevelRenderPipeline : public StagedRenderPipeline<T, BevelShapeStage, BevelRenderStage> {
    using Base = StagedRenderPipeline<T, BevelShapeStage, BevelRenderStage>;

public:
    explicit BevelRenderPipeline(Filter* filter)
        : Base(filter, TileMemory{150, 0.3f}), m_spares{std::make_shared<SpareImage<ushort>>(),
                                                        std::make_shared<SpareImage<float>>(),
                                                        DistanceTransform<ushort, float>::makeScratchStore(),
                                                        std::make_shared<BevelBlurSpare>()} {}

    // A new render measures its shape afresh.
    void buildStages(const ParameterMap& parameters) override {
        Base::buildStages(parameters);
        publishShape(nullptr);
    }

    // Written by the set-up task and read by the bevel tasks on other threads.
    std::shared_ptr<const BevelShape<T>> shape() const { return std::atomic_load(&m_shape); }
    void publishShape(std::shared_ptr<const BevelShape<T>> shape) {
        std::atomic_store(&m_shape, std::move(shape));
    }

    // The shape's large images and working memory, kept from one render for the next.
    const BevelShapeSpares& spares() const { return m_spares; }

private:
    std::shared_ptr<const BevelShape<T>> m_shape;
    BevelShapeSpares m_spares;
};

} // namespace lustrane
