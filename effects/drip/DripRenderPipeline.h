/*
 * Puts the drip render together from two stages: a setup stage for the shared DripShape, and a
 * render stage whose tasks write their parts from it. The render stage widens the input rectangle
 * so that the shape can be built whole whichever tile comes first.
 */
#pragma once

#include "effects/drip/DripRenderStageTask.h"
#include "effects/drip/DripShape.h"
#include "effects/frame/EffectRenderPipeline.h"
#include "effects/frame/EffectRenderStage.h"
#include "effects/frame/SettingsRenderStage.h"
#include "effects/frame/SharedDataSetupStage.h"

namespace lustrane {

template <class T>
class DripRenderStage : public SettingsRenderStage<T, DripRenderStageTask<T>, DripSettings> {
public:
    using SettingsRenderStage<T, DripRenderStageTask<T>, DripSettings>::SettingsRenderStage;

    // The whole shape and the room below it: a tile that cuts through the
    // drips must still see the shape they run from.
    void inputRectForOutput(const Rect& outputTile, const Rect& scaledMaskRect,
                            const RenderContext<T>& context, const IntSize& scaledSize,
                            Rect& inputRect) override {
        (void)scaledMaskRect;
        (void)scaledSize;
        // The first task builds the shape for all the others, so its input must cover more than
        // its own tile. With shape rows 100 to 200, a margin of 70 and a tile at rows 500 to 600,
        // the union spans rows 100 to 600.
        inputRect = Rect::united(outputTile, dripShapeArea(context, renderSettings<DripSettings>(context)));
    }
};

template <class T> using DripSetupStage = SharedDataSetupStage<T, DripShape<T>>;

template <class T>
class DripRenderPipeline : public StagedRenderPipeline<T, DripSetupStage, DripRenderStage> {
public:
    explicit DripRenderPipeline(Filter* filter)
        : StagedRenderPipeline<T, DripSetupStage, DripRenderStage>(filter, TileMemory{200, 0.3f, 0}) {}
    DripRenderPipeline(Filter* filter, const TileMemory& memory)
        : StagedRenderPipeline<T, DripSetupStage, DripRenderStage>(filter, memory) {}
};

} // namespace lustrane
