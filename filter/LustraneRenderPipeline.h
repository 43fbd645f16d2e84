#pragma once

#include "filter/ParameterKeys.h"
#include "filter/RenderPipeline.h"

namespace lustrane {

class LustraneFilter;

// The umbrella's pipeline: builds the stages of the effect under 'FiMO' and
// remembers that effect for setFinalRender and tileRects.
template <class T> class LustraneRenderPipeline : public RenderPipeline<T> {
public:
    explicit LustraneRenderPipeline(LustraneFilter* umbrella);

    // Throws RenderException (after dropping its stages) when 'FiMO' names no
    // effect, so such a render fails instead of running nothing.
    void buildStages(const ParameterMap& parameters) override;
    void setFinalRender(int flag) override;
    RectList tileRects(const Rect& area, const ParameterMap& parameters) override;

    std::int32_t rememberedCode() const { return m_code; }

private:
    RenderPipeline<T>* rememberedPipeline() const;

    LustraneFilter* m_umbrella;
    std::int32_t m_code = codes::Umbrella;
};

extern template class LustraneRenderPipeline<uchar>;
extern template class LustraneRenderPipeline<ushort>;

} // namespace lustrane
