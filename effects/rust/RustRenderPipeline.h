#pragma once

#include "filter/RenderPipeline.h"

namespace lustrane {

template <class T> class RustRenderPipeline : public RenderPipeline<T> {
public:
    explicit RustRenderPipeline(Filter* filter) : RenderPipeline<T>(filter) {}
};

} // namespace lustrane
