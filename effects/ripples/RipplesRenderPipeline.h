/*
 * Builds the two stages that draw ripples over a picture. The first prepares the reflection map in
 * m_map under kMapKey; the second runs RipplesRenderStageTask, which asks for the map by that same
 * key, so the map stage has to come first in the list.
 */
#pragma once

#include "effects/frame/EffectRenderPipeline.h"
#include "effects/frame/EffectRenderStage.h"
#include "effects/frame/SettingsRenderStage.h"
#include "effects/frame/SetupReflectionMapRenderStage.h"
#include "effects/ripples/RipplesRenderStageTask.h"
#include "effects/ripples/RipplesSettings.h"
#include "filter/values/FourCC.h"

#include <memory>

namespace lustrane {

template <class T>
class RipplesRenderStage : public SettingsRenderStage<T, RipplesRenderStageTask<T>, RipplesSettings> {
public:
    using SettingsRenderStage<T, RipplesRenderStageTask<T>, RipplesSettings>::SettingsRenderStage;

    // A refracted point may fall anywhere in the picture; the engine clips this to it.
    void inputRectForOutput(const Rect& outputTile, const Rect&, const RenderContext<T>&, const IntSize&,
                            Rect& inputRect) override {
        inputRect = outputTile.inflated(1000000);
    }
};

template <class T> class RipplesRenderPipeline : public EffectRenderPipeline<T> {
public:
    static constexpr std::int32_t kMapKey = fourCC("RIrm");

    explicit RipplesRenderPipeline(Filter* filter) : EffectRenderPipeline<T>(filter, TileMemory{100, 0.3f}) {}

    void buildStages(const ParameterMap& parameters) override {
        (void)parameters;
        // Without this, a second call on the same pipeline would append another pair of stages
        // after the first.
        this->m_stages.clear();
        this->m_stages.push_back(std::make_shared<SetupReflectionMapRenderStage<T>>(this, m_map));
        this->m_stages.push_back(std::make_shared<RipplesRenderStage<T>>(this));
    }

private:
    // Filed under the key that the task looks up; changing the key in one place only would leave
    // the task without its map.
    ReflectionMapStore m_map{kMapKey, 0.5};
};

} // namespace lustrane
