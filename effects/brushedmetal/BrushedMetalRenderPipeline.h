#pragma once

#include "filter/RenderPipeline.h"

namespace lustrane {

template <class T> class BrushedMetalRenderPipeline : public RenderPipeline<T> {
public:
    explicit BrushedMetalRenderPipeline(Filter* filter) : RenderPipeline<T>(filter) {}
};

} // namespace lustrane
