#pragma once

#include "filter/RenderPipeline.h"

namespace lustrane {

template <class T> class FireRenderPipeline : public RenderPipeline<T> {
public:
    explicit FireRenderPipeline(Filter* filter) : RenderPipeline<T>(filter) {}
};

} // namespace lustrane
