#pragma once

#include "effects/frame/EffectRenderPipeline.h"
#include "effects/frame/EffectRenderStage.h"
#include "effects/frame/SettingsRenderStage.h"
#include "effects/waterdrops/WaterDropsRenderStageTask.h"
#include "image/blur/RecursiveGaussianBlur.h"

#include <memory>

namespace lustrane {

// One task per tile: it reads the whole layout and, through refraction, input from anywhere.
template <class T>
class WaterDropsRenderStage : public WholeTileRenderStage<T, WaterDropsRenderStageTask<T>> {
public:
    using WholeTileRenderStage<T, WaterDropsRenderStageTask<T>>::WholeTileRenderStage;

    // The settings and the layout, made at the first tile on the driving thread.
    RenderStageTaskList<T> createTasks(int count, const RenderContext<T>& context) override {
        if (context.parameters) {
            WaterDropsLayoutSlot<T>& slot = context.renderSlots->template slot<WaterDropsLayoutSlot<T>>();
            if (!slot.layout)
                slot.layout = std::make_unique<const WaterDropsLayout<T>>(
                    renderSettings<WaterDropsSettings>(context).layout, context.mask, context.maskRect,
                    context.wholeImageBounds, abortTesterOrNever(context.abortTester), slot.scratch);
        }
        return WholeTileRenderStage<T, WaterDropsRenderStageTask<T>>::createTasks(count, context);
    }
    void inputRectForOutput(const Rect& outputTile, const Rect&, const RenderContext<T>&, const IntSize&,
                            Rect& inputRect) override {
        inputRect = outputTile.inflated(100000);
    }
    WaterDropsBlurFunction blur() const;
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
