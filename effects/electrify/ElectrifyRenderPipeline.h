#pragma once

#include "filter/RenderPipeline.h"

namespace lustrane {

template <class T> class ElectrifyRenderPipeline : public RenderPipeline<T> {
public:
    explicit ElectrifyRenderPipeline(Filter* filter) : RenderPipeline<T>(filter) {}
};

} // namespace lustrane
