#pragma once

#include "effects/frame/EffectRenderPipeline.h"
#include "effects/frame/EffectRenderStage.h"
#include "effects/waterdrops/WaterDropsRenderStageTask.h"
#include "image/blur/RecursiveGaussianBlur.h"

#include <memory>

namespace lustrane {

// One task per tile: it reads the whole layout and, through refraction, input from anywhere.
template <class T>
class WaterDropsRenderStage : public WholeTileRenderStage<T, WaterDropsRenderStageTask<T>> {
public:
    using WholeTileRenderStage<T, WaterDropsRenderStageTask<T>>::WholeTileRenderStage;

    // The settings and the layout, made at the first tile: a stage lives for one render.
    RenderStageTaskList<T> createTasks(int count, const RenderContext<T>& context) override {
        if (!m_settings && context.parameters) {
            m_settings = std::make_unique<const WaterDropsSettings>(
                WaterDropsSettings::read(*context.parameters, context.wholeImageBounds));
            const DummyAbortTester noAbort;
            m_layout = std::make_unique<const WaterDropsLayout<T>>(
                m_settings->layout, context.mask, context.maskRect, context.wholeImageBounds,
                context.abortTester ? *context.abortTester : static_cast<const AbortTester&>(noAbort));
        }
        return WholeTileRenderStage<T, WaterDropsRenderStageTask<T>>::createTasks(count, context);
    }
    void inputRectForOutput(const Rect& outputTile, const Rect&, const RenderContext<T>&, const IntSize&,
                            Rect& inputRect) override {
        inputRect = outputTile.inflated(100000);
    }
    const WaterDropsSettings& settings() const { return *m_settings; }
    const WaterDropsLayout<T>& layout() const { return *m_layout; }
    WaterDropsBlurFunction blur() const;

private:
    std::unique_ptr<const WaterDropsSettings> m_settings;
    std::unique_ptr<const WaterDropsLayout<T>> m_layout;
};

template <class T> class WaterDropsRenderPipeline;

template <class T> WaterDropsBlurFunction WaterDropsRenderStage<T>::blur() const {
    // Only a Water Drops pipeline makes these stages.
    return static_cast<const WaterDropsRenderPipeline<T>*>(this->pipeline)->blur();
}

template <class T> class WaterDropsRenderPipeline : public StagedRenderPipeline<T, WaterDropsRenderStage> {
public:
    explicit WaterDropsRenderPipeline(Filter* filter)
        : StagedRenderPipeline<T, WaterDropsRenderStage>(filter, TileMemory{300, 0.3f, 0}) {}
    WaterDropsRenderPipeline(Filter* filter, const TileMemory& memory,
                             WaterDropsBlurFunction blur = &recursiveGaussianBlurFloat)
        : StagedRenderPipeline<T, WaterDropsRenderStage>(filter, memory), m_blur(blur) {}

    // The blur that smooths the water's surface.
    WaterDropsBlurFunction blur() const { return m_blur; }

private:
    WaterDropsBlurFunction m_blur = &recursiveGaussianBlurFloat;
};

} // namespace lustrane
