#pragma once

#include "filter/RenderPipeline.h"

namespace lustrane {

template <class T> class StarRenderPipeline : public RenderPipeline<T> {
public:
    explicit StarRenderPipeline(Filter* filter) : RenderPipeline<T>(filter) {}
};

} // namespace lustrane
