#pragma once

#include "filter/RenderPipeline.h"

namespace lustrane {

template <class T> class WoodRenderPipeline : public RenderPipeline<T> {
public:
    explicit WoodRenderPipeline(Filter* filter) : RenderPipeline<T>(filter) {}
};

} // namespace lustrane
