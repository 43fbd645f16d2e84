#pragma once

#include "filter/RenderPipeline.h"
#include "render/RenderStage.h"
#include "render/RenderTileSize.h"
#include "render/RenderTuning.h"

#include <memory>

namespace lustrane {

// How large an effect's render tiles may be: a 2000 × 2000 tile costs
// referenceMiB, and the tiles of a render take between a tenth and
// highestShare of the physical memory as the "Favor Speed Factor" rises.
// A fixed edge, when set, replaces all of that (an effect that must see the
// whole area at once).
// A fixed edge beyond any picture: one tile for all of it.
constexpr int kWholePictureTile = 100000;

struct TileMemory {
    int referenceMiB = 100;
    float highestShare = 0.3f;
    int fixedEdge = 0;

    static TileMemory fixed(int edge) { return TileMemory{100, 0.3f, edge}; }
};

// The pipeline every effect derives from: square tiles sized for the
// machine, and a stage list that buildStages replaces.
template <class T> class EffectRenderPipeline : public RenderPipeline<T> {
public:
    explicit EffectRenderPipeline(Filter* filter, const TileMemory& memory = TileMemory{})
        : RenderPipeline<T>(filter), m_memory(memory) {}

    // Reads the preference afresh at every call.
    RectList tileRects(const Rect& area, const ParameterMap& parameters) override {
        (void)parameters;
        return area.splitIntoTiles(tileEdge());
    }

    // The process-wide tile edge, when one is set, replaces the memory budget but not a fixed edge.
    int tileEdge() const {
        if (m_memory.fixedEdge > 0)
            return m_memory.fixedEdge;
        const int edge = tileEdgeOverride();
        return edge > 0 ? edge : preferredRenderTileSize(m_memory.referenceMiB, m_memory.highestShare);
    }
    const TileMemory& tileMemory() const { return m_memory; }

protected:
    template <class Stage> void appendStage() { this->m_stages.push_back(std::make_shared<Stage>(this)); }

private:
    TileMemory m_memory;
};

// A pipeline whose stages never depend on the parameters: buildStages makes
// one fresh stage of each class, in the order given.
template <class T, template <class> class... Stages>
class StagedRenderPipeline : public EffectRenderPipeline<T> {
public:
    using EffectRenderPipeline<T>::EffectRenderPipeline;

    void buildStages(const ParameterMap& parameters) override {
        (void)parameters;
        this->m_stages.clear();
        (this->template appendStage<Stages<T>>(), ...);
    }
};

// The pipeline of an effect whose render is not built yet: its tile memory and
// no stages, so a render of it fails and leaves the picture as it was.
template <class T, int ReferenceMiB, int HighestSharePercent = 30>
class StagelessRenderPipeline : public EffectRenderPipeline<T> {
public:
    explicit StagelessRenderPipeline(Filter* filter)
        : EffectRenderPipeline<T>(filter, TileMemory{ReferenceMiB, HighestSharePercent / 100.0f, 0}) {}
};

} // namespace lustrane
