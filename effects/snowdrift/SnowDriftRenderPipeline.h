#pragma once

#include "effects/frame/EffectRenderPipeline.h"
#include "effects/frame/EffectRenderStage.h"
#include "effects/frame/SettingsRenderStage.h"
#include "effects/snowdrift/SnowDriftRenderStageTask.h"

namespace lustrane {

// The dust map's reach around a part: its recursive blur (σ 0.8) carries the map's
// edge in by about 15σ before it falls below float precision.
constexpr int kSnowDriftInputMargin = 14;

template <class T>
using SnowDriftSetupStage = SettingsSetupRenderStage<T, SnowDriftSetupStageTask<T>, SnowDriftSettings>;

template <class T> class SnowDriftRenderStage : public EffectRenderStage<T, SnowDriftRenderStageTask<T>> {
public:
    using EffectRenderStage<T, SnowDriftRenderStageTask<T>>::EffectRenderStage;
    // The dust reads the picture around each part, for its blur.
    void inputRectForOutput(const Rect& outputTile, const Rect& scaledMaskRect,
                            const RenderContext<T>& context, const IntSize& scaledSize,
                            Rect& inputRect) override {
        (void)scaledMaskRect;
        (void)context;
        (void)scaledSize;
        inputRect = outputTile.inflated(kSnowDriftInputMargin);
    }
};

template <class T>
class SnowDriftRenderPipeline : public StagedRenderPipeline<T, SnowDriftSetupStage, SnowDriftRenderStage> {
public:
    explicit SnowDriftRenderPipeline(Filter* filter)
        : StagedRenderPipeline<T, SnowDriftSetupStage, SnowDriftRenderStage>(filter,
                                                                             TileMemory{100, 0.3f, 0}) {}
};

} // namespace lustrane
