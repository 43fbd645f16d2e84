#pragma once

#include "filter/RenderPipeline.h"

namespace lustrane {

template <class T> class DripRenderPipeline : public RenderPipeline<T> {
public:
    explicit DripRenderPipeline(Filter* filter) : RenderPipeline<T>(filter) {}
};

} // namespace lustrane
