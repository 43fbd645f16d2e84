#pragma once

#include "filter/RenderPipeline.h"

namespace lustrane {

template <class T> class SquintRenderPipeline : public RenderPipeline<T> {
public:
    explicit SquintRenderPipeline(Filter* filter) : RenderPipeline<T>(filter) {}
};

} // namespace lustrane
