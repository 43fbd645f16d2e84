#pragma once

#include "effects/frame/EffectRenderPipeline.h"
#include "effects/frame/EffectRenderStage.h"
#include "effects/frame/SettingsRenderStage.h"
#include "effects/icicles/IciclesRenderStageTask.h"
#include "effects/icicles/IciclesSettings.h"

#include <cmath>

namespace lustrane {

// The whole picture with the working margin, the refraction blur's reach and two pixels more: the
// refraction reads as far as the widest run of the shape is wide, so every tile reads the picture the
// whole render's one tile would.
template <class T> Rect iciclesInputRect(const Rect& outputTile, const RenderContext<T>& context) {
    const int blurMargin = context.parameters ? renderSettings<IciclesSettings>(context).blurMargin()
                                              : IciclesSettings().blurMargin();
    const Rect& picture = context.scaledImageBounds.isEmpty() ? outputTile : context.scaledImageBounds;
    return picture.inflated(kIciclesWorkMargin + blurMargin + 2);
}

// The set-up (which blurs the refraction's copy with the pool) and the strips
// read the same picture around their tile.
template <class T, class Base> class IciclesReachStage : public Base {
public:
    using Base::Base;

    void inputRectForOutput(const Rect& outputTile, const Rect& scaledMaskRect,
                            const RenderContext<T>& context, const IntSize& scaledSize,
                            Rect& inputRect) override {
        (void)scaledMaskRect;
        (void)scaledSize;
        inputRect = iciclesInputRect(outputTile, context);
    }
};

template <class T>
using IciclesSetupStage =
    IciclesReachStage<T, SettingsSetupRenderStage<T, IciclesSetupStageTask<T>, IciclesSettings>>;
template <class T> using IciclesRenderStage = IciclesReachStage<T, StripRenderStage<T, IciclesRenderStageTask<T>>>;

template <class T>
class IciclesRenderPipeline : public StagedRenderPipeline<T, IciclesSetupStage, IciclesRenderStage> {
public:
    explicit IciclesRenderPipeline(Filter* filter)
        : StagedRenderPipeline<T, IciclesSetupStage, IciclesRenderStage>(filter, TileMemory{100, 0.3f, 0}),
          m_refractionSpare(std::make_shared<IciclesRefractionSpare<T>>()) {}

    // Where a render's refraction copy waits for the next render of the same size.
    const std::shared_ptr<IciclesRefractionSpare<T>>& refractionSpare() const { return m_refractionSpare; }

private:
    std::shared_ptr<IciclesRefractionSpare<T>> m_refractionSpare;
};

} // namespace lustrane
