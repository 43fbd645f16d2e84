#pragma once

#include "filter/RenderPipeline.h"

namespace lustrane {

template <class T> class ReptileSkinRenderPipeline : public RenderPipeline<T> {
public:
    explicit ReptileSkinRenderPipeline(Filter* filter) : RenderPipeline<T>(filter) {}
};

} // namespace lustrane
