#pragma once

#include "filter/RenderPipeline.h"

namespace lustrane {

template <class T> class GlassRenderPipeline : public RenderPipeline<T> {
public:
    explicit GlassRenderPipeline(Filter* filter) : RenderPipeline<T>(filter) {}
};

} // namespace lustrane
