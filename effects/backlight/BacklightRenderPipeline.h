#pragma once

#include "effects/backlight/BacklightLight.h"
#include "effects/backlight/BacklightLightStageTask.h"
#include "effects/backlight/BacklightRenderStageTask.h"
#include "effects/frame/EffectRenderPipeline.h"
#include "effects/frame/EffectRenderStage.h"
#include "image/RecursiveGaussianBlur.h"

#include <algorithm>
#include <memory>

namespace lustrane {

// Both stages of one render hold the same light; a new render gets a new one.
template <class T> class BacklightLightStage : public SetupRenderStage<T, BacklightLightStageTask<T>> {
public:
    BacklightLightStage(RenderPipeline<T>* pipeline, std::shared_ptr<BacklightLight> light)
        : SetupRenderStage<T, BacklightLightStageTask<T>>(pipeline), m_light(std::move(light)) {}
    BacklightLight& light() { return *m_light; }

private:
    std::shared_ptr<BacklightLight> m_light;
};

template <class T> class BacklightRenderStage : public EffectRenderStage<T, BacklightRenderStageTask<T>> {
public:
    BacklightRenderStage(RenderPipeline<T>* pipeline, std::shared_ptr<const BacklightLight> light)
        : EffectRenderStage<T, BacklightRenderStageTask<T>>(pipeline), m_light(std::move(light)) {}
    const BacklightLight& light() const { return *m_light; }
    // The light's slices crowd some parts and miss others: several parts per
    // thread let the pool even out the load.
    RenderStageTaskList<T> createTasks(int count, const RenderContext<T>& context) override {
        return this->template makePartTasks<BacklightRenderStageTask<T>>(std::max(count, 1) * kPartsPerThread,
                                                                         context);
    }
    static constexpr int kPartsPerThread = 4;

private:
    std::shared_ptr<const BacklightLight> m_light;
};

template <class T> class BacklightRenderPipeline : public EffectRenderPipeline<T> {
public:
    explicit BacklightRenderPipeline(Filter* filter,
                                     BacklightLight::BlurFunction blur = &recursiveGaussianBlur16)
        : EffectRenderPipeline<T>(filter, TileMemory{100, 0.3f}), m_blur(blur),
          m_spare(std::make_shared<BacklightLight::Spare>()) {}

    // Every render gets a light of its own, which takes the image the last
    // one left when it is built.
    void buildStages(const ParameterMap& parameters) override {
        (void)parameters;
        auto light = std::make_shared<BacklightLight>(m_blur, m_spare);
        this->m_stages.clear();
        this->m_stages.push_back(std::make_shared<BacklightLightStage<T>>(this, light));
        this->m_stages.push_back(std::make_shared<BacklightRenderStage<T>>(this, light));
    }

private:
    BacklightLight::BlurFunction m_blur;
    std::shared_ptr<BacklightLight::Spare> m_spare;
};

} // namespace lustrane
