#pragma once

#include "effects/animalfur/AnimalFurRenderStageTask.h"
#include "render/RenderStage.h"

namespace lustrane {

template <class T> class AnimalFurRootSet;
struct AnimalFurSettings;

// The input the fur of outputTile reads: the tile and as far around it as strands that reach it
// are rooted.
template <class T>
Rect animalFurInputRect(const Rect& outputTile, const Rect& scaledMaskRect, const RenderContext<T>& context);

// The fur: one task per near-square part of the tile, the parts sized to even out their work,
// reading the input around the tile as far as the strands that reach it are rooted.
template <class T> class AnimalFurRenderStage : public RenderStage<T> {
public:
    // Without the set-up stage before it, every task walks the shape and draws the coat it
    // needs itself.
    explicit AnimalFurRenderStage(RenderPipeline<T>* pipeline) : RenderStage<T>(pipeline) {}

    RenderStageTaskList<T> createTasks(int count, const RenderContext<T>& context) override;
    void inputRectForOutput(const Rect& outputTile, const Rect& scaledMaskRect,
                            const RenderContext<T>& context, const IntSize&, Rect& inputRect) override {
        inputRect = animalFurInputRect(outputTile, scaledMaskRect, context);
    }
    // Every task copies the input over its part first.
    Rect overwrittenRect(const Rect& outputTile, const RenderContext<T>&) override { return outputTile; }
    double progressWeight(const RenderContext<T>&) override { return 1.0; }

private:
    // The tile cut into count parts of about equal work, as the render's roots tell it (without
    // them, by area).
    RectList parts(const Rect& tile, int count, const RenderContext<T>& context,
                   const AnimalFurSettings& settings, const AnimalFurRootSet<T>* roots) const;
};

// Work shared by all the fur tasks of a tile, in two tasks side by side: the walk over the whole
// shape (at the first tile only; later tiles find it done) and the coat pattern of the tile, which
// spreads its drawing over the pool. The tile is neither read nor written here.
template <class T> class AnimalFurRootStage : public RenderStage<T> {
public:
    explicit AnimalFurRootStage(RenderPipeline<T>* pipeline) : RenderStage<T>(pipeline) {}

    RenderStageTaskList<T> createTasks(int count, const RenderContext<T>& context) override;
    // The coat reads the input the fur reads.
    void inputRectForOutput(const Rect& outputTile, const Rect& scaledMaskRect,
                            const RenderContext<T>& context, const IntSize&, Rect& inputRect) override {
        inputRect = animalFurInputRect(outputTile, scaledMaskRect, context);
    }
    // The fur stage after this one writes all of the tile.
    Rect overwrittenRect(const Rect& outputTile, const RenderContext<T>&) override { return outputTile; }
    double progressWeight(const RenderContext<T>& context) override {
        return context.tileIndex == 0 ? 0.5 : 0.2;
    }
};

extern template class AnimalFurRenderStage<uchar>;
extern template class AnimalFurRenderStage<ushort>;
extern template class AnimalFurRootStage<uchar>;
extern template class AnimalFurRootStage<ushort>;
extern template Rect animalFurInputRect(const Rect&, const Rect&, const RenderContext<uchar>&);
extern template Rect animalFurInputRect(const Rect&, const Rect&, const RenderContext<ushort>&);

} // namespace lustrane
