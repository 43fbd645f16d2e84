#pragma once

#include "effects/bevel/BevelRenderStageTask.h"
#include "effects/bevel/BevelShape.h"
#include "effects/bevel/BevelShapeTask.h"
#include "effects/frame/EffectRenderPipeline.h"
#include "effects/frame/SettingsRenderStage.h"

#include <memory>

namespace lustrane {

// Makes each render's shape into the render's slots, with the pipeline's
// spare images and working memory.
template <class T>
class BevelShapeStage : public SettingsSetupRenderStage<T, BevelShapeTask<T>, BevelSettings> {
public:
    BevelShapeStage(RenderPipeline<T>* pipeline, const BevelShapeSpares& spares)
        : SettingsSetupRenderStage<T, BevelShapeTask<T>, BevelSettings>(pipeline), m_spares(spares) {}
    const BevelShapeSpares& spares() const { return m_spares; }

private:
    BevelShapeSpares m_spares;
};

template <class T>
class BevelRenderStage : public SettingsRenderStage<T, BevelRenderStageTask<T>, BevelSettings> {
public:
    using SettingsRenderStage<T, BevelRenderStageTask<T>, BevelSettings>::SettingsRenderStage;

    // Every task copies the input over its part before it reads the part, so
    // the driver need not copy it there first.
    Rect overwrittenRect(const Rect& outputTile, const RenderContext<T>& context) override {
        (void)context;
        return outputTile;
    }
};

// Smaller tiles than most effects: every task keeps two float maps over its
// part grown by the bevel width.
template <class T> class BevelRenderPipeline : public EffectRenderPipeline<T> {
    using Base = EffectRenderPipeline<T>;

public:
    explicit BevelRenderPipeline(Filter* filter)
        : Base(filter, TileMemory{150, 0.3f}), m_spares(BevelShapeSpares::make()) {}

    // Every render makes its own shape in the render's slots.
    void buildStages(const ParameterMap& parameters) override {
        (void)parameters;
        this->m_stages.clear();
        this->m_stages.push_back(std::make_shared<BevelShapeStage<T>>(this, m_spares));
        this->m_stages.push_back(std::make_shared<BevelRenderStage<T>>(this));
    }

private:
    // The shape's large images and working memory, kept from one render for the next.
    BevelShapeSpares m_spares;
};

} // namespace lustrane
