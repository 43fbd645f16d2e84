#pragma once

#include "filter/RenderPipeline.h"

namespace lustrane {

template <class T> class CoronaRenderPipeline : public RenderPipeline<T> {
public:
    explicit CoronaRenderPipeline(Filter* filter) : RenderPipeline<T>(filter) {}
};

} // namespace lustrane
