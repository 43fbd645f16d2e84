#pragma once

#include "filter/RenderPipeline.h"

namespace lustrane {

template <class T> class BevelRenderPipeline : public RenderPipeline<T> {
public:
    explicit BevelRenderPipeline(Filter* filter) : RenderPipeline<T>(filter) {}
};

} // namespace lustrane
