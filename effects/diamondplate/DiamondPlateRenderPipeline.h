#pragma once

#include "filter/RenderPipeline.h"

namespace lustrane {

template <class T> class DiamondPlateRenderPipeline : public RenderPipeline<T> {
public:
    explicit DiamondPlateRenderPipeline(Filter* filter) : RenderPipeline<T>(filter) {}
};

} // namespace lustrane
