#pragma once

#include "filter/RenderPipeline.h"

namespace lustrane {

template <class T> class MotionTrailRenderPipeline : public RenderPipeline<T> {
public:
    explicit MotionTrailRenderPipeline(Filter* filter) : RenderPipeline<T>(filter) {}
};

} // namespace lustrane
