/*
 * Arranges the weave render as two stages, one that prepares shared data and one that draws the
 * tiles, and tells the frame which input each needs. The set-up stage leaves a WeaveSetupData in
 * the render slots, and the drawing stage depends on finding it there, so set-up has to come
 * first.
 */
#pragma once

#include "effects/frame/EffectRenderPipeline.h"
#include "effects/frame/EffectRenderStage.h"
#include "effects/frame/SettingsRenderStage.h"
#include "effects/weave/WeaveRenderStageTask.h"
#include "effects/weave/WeaveRibbonTextures.h"
#include "effects/weave/WeaveSettings.h"

namespace lustrane {

// The mask and the thread textures of the whole output area, made at the render's first tile from
// the input over that area.
template <class T> class WeaveSetupRenderStage : public SetupRenderStage<T, WeaveSetupRenderStageTask<T>> {
public:
    using SetupRenderStage<T, WeaveSetupRenderStageTask<T>>::SetupRenderStage;

    // Asks for the whole mask rectangle until the set-up data exists, then for an empty one, since
    // the set-up task returns at once when it finds the slot filled. Without render slots the data
    // counts as not made, so the full input is requested.
    void inputRectForOutput(const Rect& outputTile, const Rect& scaledMaskRect,
                            const RenderContext<T>& context, const IntSize& scaledSize,
                            Rect& inputRect) override {
        (void)outputTile;
        (void)scaledSize;
        const bool made = context.renderSlots && context.renderSlots->template find<WeaveSetupData<T>>();
        inputRect = made ? Rect() : scaledMaskRect;
    }
};

// Every tile reads the render's whole input area.
template <class T>
class WeaveRenderStage : public SettingsRenderStage<T, WeaveRenderStageTask<T>, WeaveSettings> {
public:
    using SettingsRenderStage<T, WeaveRenderStageTask<T>, WeaveSettings>::SettingsRenderStage;

    void inputRectForOutput(const Rect& outputTile, const Rect& scaledMaskRect,
                            const RenderContext<T>& context, const IntSize& scaledSize,
                            Rect& inputRect) override {
        (void)outputTile;
        (void)context;
        (void)scaledSize;
        inputRect = scaledMaskRect;
    }
};

// The stage order in the template arguments matters: WeaveRenderStageTask draws no ribbons unless
// the set-up data is in its slot.
template <class T>
class WeaveRenderPipeline : public StagedRenderPipeline<T, WeaveSetupRenderStage, WeaveRenderStage> {
public:
    explicit WeaveRenderPipeline(Filter* filter)
        : StagedRenderPipeline<T, WeaveSetupRenderStage, WeaveRenderStage>(filter, TileMemory{300, 0.3f, 0}) {
    }
};

} // namespace lustrane
