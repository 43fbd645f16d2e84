#pragma once

#include "effects/frame/EffectRenderPipeline.h"
#include "effects/frame/EffectRenderStage.h"
#include "effects/frame/SettingsRenderStage.h"
#include "effects/squint/SquintRenderStageTask.h"
#include "effects/squint/SquintSettings.h"

namespace lustrane {

// One task over the whole stage input: the blur and the normalisation need
// all of it, so the render tasks only write their parts from its field.
template <class T> class SquintFieldStage : public RenderStage<T> {
public:
    explicit SquintFieldStage(RenderPipeline<T>* pipeline) : RenderStage<T>(pipeline) {}

    RenderStageTaskList<T> createTasks(int count, const RenderContext<T>& context) override {
        (void)count;
        return RenderStageTaskList<T>{std::make_shared<SquintFieldTask<T>>(this, &context)};
    }
    void inputRectForOutput(const Rect& outputTile, const Rect& scaledMaskRect,
                            const RenderContext<T>& context, const IntSize& scaledSize,
                            Rect& inputRect) override {
        (void)scaledMaskRect;
        (void)scaledSize;
        inputRect = outputTile.inflated(renderSettings<SquintSettings>(context).stageMargin);
    }
    double progressWeight(const RenderContext<T>& context) override {
        (void)context;
        return 1.0;
    }
};

template <class T>
class SquintRenderStage : public SettingsRenderStage<T, SquintRenderStageTask<T>, SquintSettings> {
public:
    using SettingsRenderStage<T, SquintRenderStageTask<T>, SquintSettings>::SettingsRenderStage;

    // Reads nothing of the input: the field stage read it.
    double progressWeight(const RenderContext<T>& context) override {
        (void)context;
        return 0.05;
    }
};

// One tile for any area: the picture is normalised by its largest gradient.
template <class T>
class SquintRenderPipeline : public StagedRenderPipeline<T, SquintFieldStage, SquintRenderStage> {
public:
    explicit SquintRenderPipeline(Filter* filter)
        : StagedRenderPipeline<T, SquintFieldStage, SquintRenderStage>(filter, TileMemory::fixed(kWholePictureTile)) {}
};

} // namespace lustrane
