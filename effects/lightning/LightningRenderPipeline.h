#pragma once

#include "filter/RenderPipeline.h"

namespace lustrane {

template <class T> class LightningRenderPipeline : public RenderPipeline<T> {
public:
    explicit LightningRenderPipeline(Filter* filter) : RenderPipeline<T>(filter) {}
};

} // namespace lustrane
