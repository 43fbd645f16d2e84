#pragma once

#include "effects/frame/EffectRenderPipeline.h"
#include "effects/frame/EffectRenderStage.h"
#include "effects/frame/SettingsRenderStage.h"
#include "effects/swirl/SwirlRenderStageTask.h"
#include "effects/swirl/SwirlSettings.h"
#include "effects/swirl/SwirlSetup.h"

namespace lustrane {

// The flow field and the streak image of the whole output area, made at the render's first tile;
// the image-features field and the original's colours read the whole picture then.
template <class T>
class SwirlSetupRenderStage
    : public SettingsSetupRenderStage<T, SwirlSetupRenderStageTask<T>, SwirlSettings> {
public:
    using SettingsSetupRenderStage<T, SwirlSetupRenderStageTask<T>, SwirlSettings>::SettingsSetupRenderStage;

    void inputRectForOutput(const Rect& outputTile, const Rect& scaledMaskRect,
                            const RenderContext<T>& context, const IntSize& scaledSize,
                            Rect& inputRect) override {
        (void)outputTile;
        (void)scaledMaskRect;
        (void)scaledSize;
        const bool made = context.renderSlots && context.renderSlots->template find<SwirlSetupData<T>>();
        inputRect = made ? Rect() : context.scaledImageBounds;
    }
};

template <class T> using SwirlRenderStage = SettingsRenderStage<T, SwirlRenderStageTask<T>, SwirlSettings>;

template <class T>
class SwirlRenderPipeline : public StagedRenderPipeline<T, SwirlSetupRenderStage, SwirlRenderStage> {
public:
    explicit SwirlRenderPipeline(Filter* filter)
        : StagedRenderPipeline<T, SwirlSetupRenderStage, SwirlRenderStage>(filter, TileMemory{200, 0.3f, 0}) {
    }
};

} // namespace lustrane
