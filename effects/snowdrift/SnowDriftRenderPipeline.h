#pragma once

#include "filter/RenderPipeline.h"

namespace lustrane {

template <class T> class SnowDriftRenderPipeline : public RenderPipeline<T> {
public:
    explicit SnowDriftRenderPipeline(Filter* filter) : RenderPipeline<T>(filter) {}
};

} // namespace lustrane
