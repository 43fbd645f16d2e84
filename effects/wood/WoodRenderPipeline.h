/*
 * Renders wood in two stages over each tile. The first makes the pattern once and keeps it in a
 * render slot, sizes the ring and height buffers for the tile and hands out strips of rows to
 * fill. The second colours and lights pixels from those buffers, so it must run after the first
 * has filled them.
 */
#pragma once

#include "effects/frame/EffectRenderPipeline.h"
#include "effects/frame/EffectRenderStage.h"
#include "effects/frame/SettingsRenderStage.h"
#include "effects/wood/WoodRenderData.h"
#include "effects/wood/WoodRenderStageTask.h"
#include "effects/wood/WoodSettings.h"

#include <memory>

namespace lustrane {

// The ring and height values of the tile's working area grown by one pixel, in rows split among
// the tasks; the pattern itself is made once, at the render's first tile.
template <class T> class WoodRingStage : public RenderStage<T> {
public:
    explicit WoodRingStage(RenderPipeline<T>* pipeline) : RenderStage<T>(pipeline) {}

    RenderStageTaskList<T> createTasks(int count, const RenderContext<T>& context) override {
        RenderStageTaskList<T> tasks;
        if (!context.output || !context.parameters || !context.renderSlots)
            return tasks;
        WoodRenderData& data = context.renderSlots->template slot<WoodRenderData>();
        // createTasks runs for each tile, so this test keeps the pattern made at the render's
        // first one; later tiles share its settings and mask.
        if (!data.pattern)
            data.pattern =
                std::make_unique<const WoodPattern>(renderSettings<WoodSettings>(context), context.maskRect,
                                                    context.scaledMaskRect, context.inverseScale);
        const Rect work = Rect::intersected(context.output->bounds(), context.scaledMaskRect);
        WoodRings& rings = context.renderSlots->template slot<WoodRings>();
        // Shading takes slopes from the neighbours on all four sides, hence the extra pixel around
        // the working area. A tile outside the mask still resets the buffers, so no values of the
        // tile before remain.
        rings.reset(work.isEmpty() ? Rect() : work.inflated(1));
        if (work.isEmpty())
            return tasks;
        // A count of 0 or less still gives one strip. Strips share no row, so the tasks can write
        // to the same buffers without a lock.
        for (const Rect& strip : rings.area.splitIntoStrips(count < 1 ? 1 : count))
            if (!strip.isEmpty())
                tasks.push_back(std::make_shared<WoodRingStageTask<T>>(this, &context, strip));
        return tasks;
    }
    void inputRectForOutput(const Rect& outputTile, const Rect& scaledMaskRect,
                            const RenderContext<T>& context, const IntSize& scaledSize,
                            Rect& inputRect) override {
        (void)outputTile;
        (void)scaledMaskRect;
        (void)context;
        (void)scaledSize;
        // The rings come from the pattern alone, so this stage asks for no source pixels.
        inputRect = Rect();
    }
    double progressWeight(const RenderContext<T>& context) override {
        (void)context;
        return 1.0;
    }
};

template <class T> class WoodRenderStage : public EffectRenderStage<T, WoodRenderStageTask<T>> {
public:
    using EffectRenderStage<T, WoodRenderStageTask<T>>::EffectRenderStage;

    // The tasks write every sample of the working area before the selection reads them.
    Rect overwrittenRect(const Rect& outputTile, const RenderContext<T>& context) override {
        return Rect::intersected(outputTile, context.scaledMaskRect);
    }
};

template <class T> class WoodRenderPipeline : public StagedRenderPipeline<T, WoodRingStage, WoodRenderStage> {
public:
    explicit WoodRenderPipeline(Filter* filter)
        : StagedRenderPipeline<T, WoodRingStage, WoodRenderStage>(filter, TileMemory{200, 0.3f}) {}
};

} // namespace lustrane
