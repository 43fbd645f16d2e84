#pragma once

#include "filter/ParameterMap.h"
#include "image/geometry/Rect.h"

#include <memory>
#include <mutex>
#include <vector>

namespace lustrane {

class Filter;
template <class T> class RenderStage;

// The stages an effect runs for a render, over 8-bit or 16-bit samples. Every
// effect pipeline derives from it; the render engine reads and runs the stage
// list that buildStages leaves.
template <class T> class RenderPipeline {
public:
    using StagePtr = std::shared_ptr<RenderStage<T>>;
    using StageList = std::vector<StagePtr>;

    static constexpr std::int32_t kTileSide = 1000;

    explicit RenderPipeline(Filter* filter) : m_filter(filter) {}
    RenderPipeline(const RenderPipeline&) = delete;
    RenderPipeline& operator=(const RenderPipeline&) = delete;
    virtual ~RenderPipeline() = default;

    virtual void buildStages(const ParameterMap& parameters) { (void)parameters; }
    virtual void setFinalRender(int flag) { (void)flag; }
    virtual RectList tileRects(const Rect& area, const ParameterMap& parameters) {
        (void)parameters;
        return area.splitIntoTiles(kTileSide);
    }

    Filter* filter() const { return m_filter; }
    const StageList& stages() const { return m_stages; }
    void setStages(StageList stages) { m_stages = std::move(stages); }
    void clearStages() { m_stages.clear(); }

    // Builds the list and hands back this render's own copy. Renders of one
    // filter may start on several threads at once; without the lock one would
    // free the list another is still copying.
    StageList buildStagesFor(const ParameterMap& parameters, bool finalRender) {
        std::lock_guard<std::mutex> lock(m_buildMutex);
        setFinalRender(finalRender);
        buildStages(parameters);
        return m_stages;
    }

protected:
    StageList m_stages;

private:
    Filter* m_filter;
    std::mutex m_buildMutex;
};

} // namespace lustrane
