#pragma once

#include "effects/frame/EffectRenderPipeline.h"
#include "effects/frame/EffectRenderStage.h"
#include "effects/frame/SetupReflectionMapRenderStage.h"
#include "effects/ripples/RipplesRenderStageTask.h"
#include "effects/ripples/RipplesSettings.h"
#include "filter/values/FourCC.h"

#include <memory>

namespace lustrane {

template <class T> class RipplesRenderStage : public EffectRenderStage<T, RipplesRenderStageTask<T>> {
public:
    using EffectRenderStage<T, RipplesRenderStageTask<T>>::EffectRenderStage;

    // Read at the first tile: a stage lives for one render.
    RenderStageTaskList<T> createTasks(int count, const RenderContext<T>& context) override {
        if (!m_settings && context.parameters)
            m_settings = std::make_unique<const RipplesSettings>(
                RipplesSettings::read(*context.parameters, context.wholeImageBounds, context.inverseScale));
        return EffectRenderStage<T, RipplesRenderStageTask<T>>::createTasks(count, context);
    }
    const RipplesSettings& settings() const { return *m_settings; }

    // A refracted point may fall anywhere in the picture; the engine clips this to it.
    void inputRectForOutput(const Rect& outputTile, const Rect&, const RenderContext<T>&, const IntSize&,
                            Rect& inputRect) override {
        inputRect = outputTile.inflated(1000000);
    }

private:
    std::unique_ptr<const RipplesSettings> m_settings;
};

template <class T> class RipplesRenderPipeline : public EffectRenderPipeline<T> {
public:
    static constexpr std::int32_t kMapKey = fourCC("RIrm");

    explicit RipplesRenderPipeline(Filter* filter) : EffectRenderPipeline<T>(filter, TileMemory{100, 0.3f}) {}

    void buildStages(const ParameterMap& parameters) override {
        (void)parameters;
        this->m_stages.clear();
        this->m_stages.push_back(std::make_shared<SetupReflectionMapRenderStage<T>>(this, m_map));
        this->m_stages.push_back(std::make_shared<RipplesRenderStage<T>>(this));
    }

private:
    ReflectionMapStore m_map{kMapKey, 0.5};
};

} // namespace lustrane
