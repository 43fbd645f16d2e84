#pragma once

#include "filter/RenderPipeline.h"

namespace lustrane {

template <class T> class BacklightRenderPipeline : public RenderPipeline<T> {
public:
    explicit BacklightRenderPipeline(Filter* filter) : RenderPipeline<T>(filter) {}
};

} // namespace lustrane
