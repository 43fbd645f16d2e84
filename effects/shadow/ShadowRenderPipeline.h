#pragma once

#include "filter/RenderPipeline.h"

namespace lustrane {

template <class T> class ShadowRenderPipeline : public RenderPipeline<T> {
public:
    explicit ShadowRenderPipeline(Filter* filter) : RenderPipeline<T>(filter) {}
};

} // namespace lustrane
