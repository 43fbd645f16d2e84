#pragma once

#include "effects/frame/EffectRenderPipeline.h"
#include "effects/frame/EffectRenderStage.h"
#include "effects/frame/SettingsRenderStage.h"
#include "effects/stonewall/StoneWallRenderStageTask.h"
#include "effects/stonewall/StoneWallSettings.h"

namespace lustrane {

template <class T>
class StoneWallRenderStage : public SettingsRenderStage<T, StoneWallRenderStageTask<T>, StoneWallSettings> {
public:
    using SettingsRenderStage<T, StoneWallRenderStageTask<T>, StoneWallSettings>::SettingsRenderStage;

    // The tasks write every sample of the working area before the selection reads them.
    Rect overwrittenRect(const Rect& outputTile, const RenderContext<T>& context) override {
        return Rect::intersected(outputTile, context.scaledMaskRect);
    }
};

template <class T> class StoneWallRenderPipeline : public StagedRenderPipeline<T, StoneWallRenderStage> {
public:
    explicit StoneWallRenderPipeline(Filter* filter)
        : StagedRenderPipeline<T, StoneWallRenderStage>(filter, TileMemory{50, 0.3f, 0}) {}
    StoneWallRenderPipeline(Filter* filter, const TileMemory& memory)
        : StagedRenderPipeline<T, StoneWallRenderStage>(filter, memory) {}
};

} // namespace lustrane
