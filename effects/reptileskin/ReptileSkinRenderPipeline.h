/*
 * Joins two stages into the render: the setup stage makes the noise and the bump template, and the
 * tile stage paints scales from them. Setup has to come first, because the tile task returns
 * without painting when it finds no noise. The tile stage also says how much input an output tile
 * needs.
 */
#pragma once

#include "effects/frame/EffectRenderPipeline.h"
#include "effects/frame/EffectRenderStage.h"
#include "effects/frame/SettingsRenderStage.h"
#include "effects/reptileskin/ReptileSkinRenderStageTask.h"
#include "effects/reptileskin/ReptileSkinSettings.h"

namespace lustrane {

// The render's noise, made once before its first tile.
template <class T>
using ReptileSkinSetupRenderStage =
    SettingsSetupRenderStage<T, ReptileSkinSetupRenderStageTask<T>, ReptileSkinSettings>;

template <class T> class ReptileSkinRenderStage : public EffectRenderStage<T, ReptileSkinRenderStageTask<T>> {
public:
    using EffectRenderStage<T, ReptileSkinRenderStageTask<T>>::EffectRenderStage;

    // Every cell that reaches the output, whole: its colour is the average under all of it.
    void inputRectForOutput(const Rect& outputTile, const Rect& scaledMaskRect,
                            const RenderContext<T>& context, const IntSize&, Rect& inputRect) override {
        const ReptileSkinSettings& s = renderSettings<ReptileSkinSettings>(context);
        if (s.seamless) {
            // Pixel lookups wrap round the selection here, so a tile at one edge may read from the
            // opposite one.
            inputRect = scaledMaskRect;
            return;
        }
        const IntSize reach = s.cellReach();
        // A reach of 40 by 30 turns a 256 by 256 tile into 336 by 316.
        inputRect = outputTile.inflatedXY(reach.width, reach.height);
    }
};

template <class T>
class ReptileSkinRenderPipeline
    : public StagedRenderPipeline<T, ReptileSkinSetupRenderStage, ReptileSkinRenderStage> {
public:
    explicit ReptileSkinRenderPipeline(Filter* filter)
        : StagedRenderPipeline<T, ReptileSkinSetupRenderStage, ReptileSkinRenderStage>(
              filter, TileMemory{450, 0.5f}) {}
};

} // namespace lustrane
