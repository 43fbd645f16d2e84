#pragma once

#include "filter/RenderPipeline.h"

namespace lustrane {

template <class T> class SmokeRenderPipeline : public RenderPipeline<T> {
public:
    explicit SmokeRenderPipeline(Filter* filter) : RenderPipeline<T>(filter) {}
};

} // namespace lustrane
