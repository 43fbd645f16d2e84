#pragma once

#include "effects/frame/EffectRenderPipeline.h"
#include "effects/frame/ReflectionMapStore.h"
#include "effects/frame/SettingsRenderStage.h"
#include "effects/frame/SetupReflectionMapRenderStage.h"
#include "effects/glass/GlassRenderStageTask.h"
#include "effects/glass/GlassSettings.h"
#include "filter/values/FourCC.h"

#include <memory>

namespace lustrane {

template <class T>
class GlassRenderStage : public SettingsRenderStage<T, GlassRenderStageTask<T>, GlassSettings<T>> {
public:
    using SettingsRenderStage<T, GlassRenderStageTask<T>, GlassSettings<T>>::SettingsRenderStage;

    // Refraction may sample any pixel under the shape: every tile reads the whole picture.
    void inputRectForOutput(const Rect& outputTile, const Rect&, const RenderContext<T>&, const IntSize&,
                            Rect& inputRect) override {
        inputRect = outputTile.inflatedXY(100000, 100000);
    }
};

// The reflection map is prepared first, once a render; the glass is shaded after it.
template <class T> class GlassRenderPipeline : public EffectRenderPipeline<T> {
public:
    explicit GlassRenderPipeline(Filter* filter)
        : EffectRenderPipeline<T>(filter, TileMemory{200, 0.3f, 0}) {}

    void buildStages(const ParameterMap& parameters) override {
        (void)parameters;
        this->m_stages.clear();
        this->m_stages.push_back(std::make_shared<SetupReflectionMapRenderStage<T>>(this, m_map));
        this->m_stages.push_back(std::make_shared<GlassRenderStage<T>>(this));
    }

    const ReflectionMapStore& reflectionMapStore() const { return m_map; }

private:
    ReflectionMapStore m_map{fourCC("GLrm"), 0.5};
};

} // namespace lustrane
