#pragma once

#include "effects/frame/EffectRenderPipeline.h"
#include "effects/frame/EffectRenderStage.h"
#include "effects/frame/SettingsRenderStage.h"
#include "effects/icicles/IciclesRenderStageTask.h"
#include "effects/icicles/IciclesSettings.h"

#include <cmath>

namespace lustrane {

template <class T>
using IciclesSetupStage = SettingsSetupRenderStage<T, IciclesSetupStageTask<T>, IciclesSettings>;

template <class T> class IciclesRenderStage : public StripRenderStage<T, IciclesRenderStageTask<T>> {
public:
    using StripRenderStage<T, IciclesRenderStageTask<T>>::StripRenderStage;

    // The whole picture with the working margin, the refraction blur's reach and two pixels more: the
    // refraction reads as far as the widest run of the shape is wide, so every tile reads the picture
    // the whole render's one tile would.
    void inputRectForOutput(const Rect& outputTile, const Rect& scaledMaskRect,
                            const RenderContext<T>& context, const IntSize& scaledSize,
                            Rect& inputRect) override {
        (void)scaledMaskRect;
        (void)scaledSize;
        const int blurMargin = context.parameters ? renderSettings<IciclesSettings>(context).blurMargin()
                                                  : IciclesSettings().blurMargin();
        const Rect& picture = context.scaledImageBounds.isEmpty() ? outputTile : context.scaledImageBounds;
        inputRect = picture.inflated(kIciclesWorkMargin + blurMargin + 2);
    }
};

template <class T>
class IciclesRenderPipeline : public StagedRenderPipeline<T, IciclesSetupStage, IciclesRenderStage> {
public:
    explicit IciclesRenderPipeline(Filter* filter)
        : StagedRenderPipeline<T, IciclesSetupStage, IciclesRenderStage>(filter, TileMemory{100, 0.3f, 0}) {}
};

} // namespace lustrane
