#pragma once

#include "filter/RenderPipeline.h"

namespace lustrane {

template <class T> class SwirlRenderPipeline : public RenderPipeline<T> {
public:
    explicit SwirlRenderPipeline(Filter* filter) : RenderPipeline<T>(filter) {}
};

} // namespace lustrane
