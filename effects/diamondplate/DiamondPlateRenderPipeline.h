#pragma once

#include "effects/diamondplate/DiamondPlateRenderStageTask.h"
#include "effects/diamondplate/DiamondPlateSettings.h"
#include "effects/frame/EffectRenderPipeline.h"
#include "effects/frame/ReflectionMapStore.h"
#include "effects/frame/SettingsRenderStage.h"
#include "effects/frame/SetupReflectionMapRenderStage.h"
#include "effects/frame/TileField.h"
#include "filter/values/FourCC.h"

#include <memory>

namespace lustrane {

template <class T>
class DiamondPlateRenderStage
    : public SettingsRenderStage<T, DiamondPlateRenderStageTask<T>, DiamondPlateSettings> {
public:
    using SettingsRenderStage<T, DiamondPlateRenderStageTask<T>, DiamondPlateSettings>::SettingsRenderStage;
};

// The reflection map is prepared first, once a render, then the heights under each tile; the plate
// is shaded after them.
template <class T> class DiamondPlateRenderPipeline : public EffectRenderPipeline<T> {
public:
    // One tile for the whole picture whatever the memory: the tiles' height fields meet where a 16-bit
    // render with tiles of 512 (a machine with little memory) differed from one tile in hundreds of pixels.
    explicit DiamondPlateRenderPipeline(Filter* filter)
        : DiamondPlateRenderPipeline(filter, TileMemory{100, 0.3f, kWholePictureTile}) {}
    DiamondPlateRenderPipeline(Filter* filter, const TileMemory& memory)
        : EffectRenderPipeline<T>(filter, memory) {}

    void buildStages(const ParameterMap& parameters) override {
        (void)parameters;
        this->m_stages.clear();
        this->m_stages.push_back(std::make_shared<SetupReflectionMapRenderStage<T>>(this, m_map));
        this->m_stages.push_back(std::make_shared<TileFieldSetupStage<T, DiamondPlateHeights>>(this));
        this->m_stages.push_back(std::make_shared<DiamondPlateRenderStage<T>>(this));
    }

    const ReflectionMapStore& reflectionMapStore() const { return m_map; }

private:
    ReflectionMapStore m_map{fourCC("MErm"), 0.5};
};

} // namespace lustrane
