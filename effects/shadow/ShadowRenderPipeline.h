#pragma once

#include "effects/frame/EffectRenderPipeline.h"
#include "effects/frame/EffectRenderStage.h"
#include "effects/frame/SettingsRenderStage.h"
#include "effects/shadow/ShadowRenderStageTask.h"
#include "effects/shadow/ShadowSettings.h"

namespace lustrane {

// Builds the render's shadow once; reads the selected pixels only for a
// reflection, and only until the shadow is built.
template <class T> class ShadowShapeStage : public SetupRenderStage<T, ShadowShapeTask<T>> {
public:
    using SetupRenderStage<T, ShadowShapeTask<T>>::SetupRenderStage;

    void inputRectForOutput(const Rect& outputTile, const Rect& scaledMaskRect,
                            const RenderContext<T>& context, const IntSize& scaledSize,
                            Rect& inputRect) override {
        (void)outputTile;
        (void)scaledSize;
        const ShadowShape<T>* shape = context.renderSlots->template find<ShadowShape<T>>();
        const bool built = shape && shape->built;
        inputRect = !built && renderSettings<ShadowSettings>(context).reflect ? scaledMaskRect : Rect();
    }
};

// Reads the shape as well as its tile: the knock-out samples the selected pixels' alpha.
template <class T>
class ShadowRenderStage : public SettingsRenderStage<T, ShadowRenderStageTask<T>, ShadowSettings> {
public:
    using SettingsRenderStage<T, ShadowRenderStageTask<T>, ShadowSettings>::SettingsRenderStage;

    void inputRectForOutput(const Rect& outputTile, const Rect& scaledMaskRect,
                            const RenderContext<T>& context, const IntSize& scaledSize,
                            Rect& inputRect) override {
        (void)context;
        (void)scaledSize;
        inputRect = Rect::united(outputTile, scaledMaskRect);
    }
};

template <class T>
class ShadowRenderPipeline : public StagedRenderPipeline<T, ShadowShapeStage, ShadowRenderStage> {
public:
    explicit ShadowRenderPipeline(Filter* filter)
        : StagedRenderPipeline<T, ShadowShapeStage, ShadowRenderStage>(filter, TileMemory{50, 0.3f, 0}) {}
};

} // namespace lustrane
