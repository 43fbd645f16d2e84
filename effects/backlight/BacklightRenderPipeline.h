/*
 * Sets up the two stages of a render: the first builds the light into the render's slots, the
 * second projects it onto the output in parts. The pipeline holds the blur function and the spare
 * image and hands both to each light stage it creates, so the spare outlives a rebuild of the
 * stages and a new light can take over the image of an earlier one.
 */
#pragma once

#include "effects/backlight/BacklightLight.h"
#include "effects/backlight/BacklightLightStageTask.h"
#include "effects/backlight/BacklightRenderStageTask.h"
#include "effects/frame/EffectRenderPipeline.h"
#include "effects/frame/EffectRenderStage.h"
#include "effects/frame/SettingsRenderStage.h"
#include "image/blur/RecursiveGaussianBlur.h"

#include <algorithm>
#include <memory>

namespace lustrane {

// Builds each render's light into the render's slots, with the pipeline's
// blur and the image the last light left.
template <class T>
class BacklightLightStage
    : public SettingsSetupRenderStage<T, BacklightLightStageTask<T>, BacklightSettings> {
public:
    BacklightLightStage(RenderPipeline<T>* pipeline, BacklightLight::BlurFunction blur,
                        std::shared_ptr<BacklightLight::Spare> spare)
        : SettingsSetupRenderStage<T, BacklightLightStageTask<T>, BacklightSettings>(pipeline), m_blur(blur),
          m_spare(std::move(spare)) {}
    BacklightLight::BlurFunction blur() const { return m_blur; }
    const std::shared_ptr<BacklightLight::Spare>& spare() const { return m_spare; }

private:
    BacklightLight::BlurFunction m_blur;
    std::shared_ptr<BacklightLight::Spare> m_spare;
};

template <class T>
class BacklightRenderStage : public SettingsRenderStage<T, BacklightRenderStageTask<T>, BacklightSettings> {
public:
    using SettingsRenderStage<T, BacklightRenderStageTask<T>, BacklightSettings>::SettingsRenderStage;
    // The light's slices crowd some parts and miss others: several parts per
    // thread let the pool even out the load.
    RenderStageTaskList<T> createTasks(int count, const RenderContext<T>& context) override {
        // The result is dropped here; each task looks the settings up again in run().
        if (context.parameters)
            renderSettings<BacklightSettings>(context);
        // A count of 3 asks for 12 parts; 0 or less counts as 1 and asks for 4.
        return this->template makePartTasks<BacklightRenderStageTask<T>>(std::max(count, 1) * kPartsPerThread,
                                                                         context);
    }
    static constexpr int kPartsPerThread = 4;
};

template <class T> class BacklightRenderPipeline : public EffectRenderPipeline<T> {
public:
    explicit BacklightRenderPipeline(Filter* filter,
                                     BacklightLight::BlurFunction blur = &recursiveGaussianBlur16)
        : EffectRenderPipeline<T>(filter, TileMemory{100, 0.3f}), m_blur(blur),
          m_spare(std::make_shared<BacklightLight::Spare>()) {}

    void buildStages(const ParameterMap& parameters) override {
        (void)parameters;
        // Cleared first, so a second call replaces the stages instead of adding to them. The light
        // stage has to come before the one that reads its light.
        this->m_stages.clear();
        this->m_stages.push_back(std::make_shared<BacklightLightStage<T>>(this, m_blur, m_spare));
        this->m_stages.push_back(std::make_shared<BacklightRenderStage<T>>(this));
    }

private:
    BacklightLight::BlurFunction m_blur;
    // Shared with the lights too, whose destructors leave their padded image in it.
    std::shared_ptr<BacklightLight::Spare> m_spare;
};

} // namespace lustrane
