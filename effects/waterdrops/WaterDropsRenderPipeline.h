#pragma once

#include "filter/RenderPipeline.h"

namespace lustrane {

template <class T> class WaterDropsRenderPipeline : public RenderPipeline<T> {
public:
    explicit WaterDropsRenderPipeline(Filter* filter) : RenderPipeline<T>(filter) {}
};

} // namespace lustrane
