#pragma once

#include "filter/RenderPipeline.h"

namespace lustrane {

template <class T> class BrickWallRenderPipeline : public RenderPipeline<T> {
public:
    explicit BrickWallRenderPipeline(Filter* filter) : RenderPipeline<T>(filter) {}
};

} // namespace lustrane
