#pragma once

#include "filter/RenderPipeline.h"

namespace lustrane {

template <class T> class GlowRenderPipeline : public RenderPipeline<T> {
public:
    explicit GlowRenderPipeline(Filter* filter) : RenderPipeline<T>(filter) {}
};

} // namespace lustrane
