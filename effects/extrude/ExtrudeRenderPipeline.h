#pragma once

#include "filter/RenderPipeline.h"

namespace lustrane {

template <class T> class ExtrudeRenderPipeline : public RenderPipeline<T> {
public:
    explicit ExtrudeRenderPipeline(Filter* filter) : RenderPipeline<T>(filter) {}
};

} // namespace lustrane
