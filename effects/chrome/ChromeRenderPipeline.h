/*
 * Runs a render as two stages: one prepares the reflection map, the next reads the settings and
 * shades the metal tile by tile. The pipeline owns the map store and the spare images, so both
 * outlast the stages, which are rebuilt by buildStages.
 */
#pragma once

#include "effects/chrome/ChromeRenderStageTask.h"
#include "effects/chrome/ChromeSettings.h"
#include "effects/frame/EffectRenderPipeline.h"
#include "effects/frame/ReflectionMapStore.h"
#include "effects/frame/SettingsRenderStage.h"
#include "effects/frame/SetupReflectionMapRenderStage.h"
#include "filter/values/FourCC.h"

#include <memory>

namespace lustrane {

template <class T>
class ChromeRenderStage : public SettingsRenderStage<T, ChromeRenderStageTask<T>, ChromeSettings<T>> {
public:
    ChromeRenderStage(RenderPipeline<T>* pipeline, const BevelShapeSpares& spares)
        : SettingsRenderStage<T, ChromeRenderStageTask<T>, ChromeSettings<T>>(pipeline), m_spares(spares) {}

    double progressWeight(const RenderContext<T>& context) override {
        (void)context;
        return 0.5;
    }

protected:
    ChromeSettings<T> readSettings(const RenderContext<T>& context) override {
        return ChromeSettings<T>::read(context, m_spares);
    }

private:
    // Its members are followed like pointers, so this copy leads to the same spare images as the
    // pipeline's own.
    BevelShapeSpares m_spares;
};

// The reflection map is prepared first, once a render; the metal is shaded after it.
template <class T> class ChromeRenderPipeline : public EffectRenderPipeline<T> {
public:
    explicit ChromeRenderPipeline(Filter* filter) : ChromeRenderPipeline(filter, TileMemory{150, 0.3f, 0}) {}
    ChromeRenderPipeline(Filter* filter, const TileMemory& memory)
        : EffectRenderPipeline<T>(filter, memory) {}

    void buildStages(const ParameterMap& parameters) override {
        (void)parameters;
        // Cleared first, so a repeated call replaces the stages instead of appending a second
        // pair.
        this->m_stages.clear();
        this->m_stages.push_back(std::make_shared<SetupReflectionMapRenderStage<T>>(this, m_map));
        this->m_stages.push_back(std::make_shared<ChromeRenderStage<T>>(this, m_spares));
    }

    const ReflectionMapStore& reflectionMapStore() const { return m_map; }

private:
    // The key must equal ChromeFilter::kReflectionMap, by which the shading tasks ask for the map.
    // It is spelled out because ChromeFilter.h includes this header.
    ReflectionMapStore m_map{fourCC("CHrm"), 0.5};
    // The shape's large images, kept from one render for the next.
    BevelShapeSpares m_spares = BevelShapeSpares::make();
};

} // namespace lustrane
