#pragma once

#include "filter/RenderPipeline.h"

namespace lustrane {

template <class T> class WeaveRenderPipeline : public RenderPipeline<T> {
public:
    explicit WeaveRenderPipeline(Filter* filter) : RenderPipeline<T>(filter) {}
};

} // namespace lustrane
