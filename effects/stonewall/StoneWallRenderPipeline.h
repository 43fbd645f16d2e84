#pragma once

#include "filter/RenderPipeline.h"

namespace lustrane {

template <class T> class StoneWallRenderPipeline : public RenderPipeline<T> {
public:
    explicit StoneWallRenderPipeline(Filter* filter) : RenderPipeline<T>(filter) {}
};

} // namespace lustrane
