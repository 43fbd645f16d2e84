#pragma once

#include "filter/RenderPipeline.h"

namespace lustrane {

template <class T> class CloudsRenderPipeline : public RenderPipeline<T> {
public:
    explicit CloudsRenderPipeline(Filter* filter) : RenderPipeline<T>(filter) {}
};

} // namespace lustrane
