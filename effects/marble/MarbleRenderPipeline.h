#pragma once

#include "filter/RenderPipeline.h"

namespace lustrane {

template <class T> class MarbleRenderPipeline : public RenderPipeline<T> {
public:
    explicit MarbleRenderPipeline(Filter* filter) : RenderPipeline<T>(filter) {}
};

} // namespace lustrane
