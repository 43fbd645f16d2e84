#pragma once

#include "effects/extrude/ExtrudeRenderStageTask.h"
#include "effects/extrude/ExtrudeSettings.h"
#include "effects/extrude/ExtrudeSideColors.h"
#include "effects/frame/EffectRenderPipeline.h"
#include "effects/frame/EffectRenderStage.h"
#include "effects/frame/SettingsRenderStage.h"

namespace lustrane {

// Both stages read the input under the shape, its back face and the
// smoothing around them, besides the tile.
template <class T> Rect extrudeInputRect(const Rect& tile, const RenderContext<T>& context) {
    return renderSettings<ExtrudeSettings>(context).inputRect(tile);
}

// Lights the render's side colours once, before the first tile's sweep; a
// later tile that finds them made reads no input for it.
template <class T> class ExtrudeSideColorsStage : public SetupRenderStage<T, ExtrudeSideColorsTask<T>> {
public:
    using SetupRenderStage<T, ExtrudeSideColorsTask<T>>::SetupRenderStage;

    void inputRectForOutput(const Rect& outputTile, const Rect&, const RenderContext<T>& context,
                            const IntSize& scaledSize, Rect& inputRect) override {
        const Rect wanted = extrudeInputRect(outputTile, context);
        const Rect extent(0, 0, scaledSize.width, scaledSize.height);
        const ExtrudeSideColors<T>* made = context.renderSlots->template find<ExtrudeSideColors<T>>();
        const bool ready = made && made->readyFor(renderSettings<ExtrudeSettings>(context).shapeArea(
                                       Rect::intersected(wanted, extent)));
        inputRect = ready ? Rect() : wanted;
    }
};

template <class T> class ExtrudeRenderStage : public EffectRenderStage<T, ExtrudeRenderStageTask<T>> {
public:
    using EffectRenderStage<T, ExtrudeRenderStageTask<T>>::EffectRenderStage;

    void inputRectForOutput(const Rect& outputTile, const Rect&, const RenderContext<T>& context,
                            const IntSize&, Rect& inputRect) override {
        inputRect = extrudeInputRect(outputTile, context);
    }
};

template <class T>
class ExtrudeRenderPipeline : public StagedRenderPipeline<T, ExtrudeSideColorsStage, ExtrudeRenderStage> {
public:
    explicit ExtrudeRenderPipeline(Filter* filter)
        : StagedRenderPipeline<T, ExtrudeSideColorsStage, ExtrudeRenderStage>(filter, TileMemory{150, 0.3f}) {
    }
};

} // namespace lustrane
