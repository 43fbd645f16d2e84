#pragma once

#include "effects/frame/EffectRenderPipeline.h"
#include "effects/frame/EffectRenderStage.h"
#include "effects/icicles/IciclesRenderStageTask.h"
#include "effects/icicles/IciclesSettings.h"

#include <cmath>

namespace lustrane {

template <class T> class IciclesSetupStage : public SetupRenderStage<T, IciclesSetupStageTask<T>> {
public:
    using SetupRenderStage<T, IciclesSetupStageTask<T>>::SetupRenderStage;
};

template <class T> class IciclesRenderStage : public StripRenderStage<T, IciclesRenderStageTask<T>> {
public:
    using StripRenderStage<T, IciclesRenderStageTask<T>>::StripRenderStage;

    // The working margin, then the refraction blur's reach and two pixels more.
    void inputRectForOutput(const Rect& outputTile, const Rect& scaledMaskRect,
                            const RenderContext<T>& context, const IntSize& scaledSize,
                            Rect& inputRect) override {
        (void)scaledMaskRect;
        (void)scaledSize;
        IciclesSettings s;
        if (context.parameters)
            s = IciclesSettings::read(*context.parameters, context.wholeImageBounds, context.inverseScale);
        inputRect = outputTile.inflated(kIciclesWorkMargin + s.blurMargin() + 2);
    }
};

template <class T>
class IciclesRenderPipeline : public StagedRenderPipeline<T, IciclesSetupStage, IciclesRenderStage> {
public:
    explicit IciclesRenderPipeline(Filter* filter)
        : StagedRenderPipeline<T, IciclesSetupStage, IciclesRenderStage>(filter, TileMemory{100, 0.3f, 0}) {}
};

} // namespace lustrane
