#pragma once

#include "filter/RenderPipeline.h"

namespace lustrane {

template <class T> class IciclesRenderPipeline : public RenderPipeline<T> {
public:
    explicit IciclesRenderPipeline(Filter* filter) : RenderPipeline<T>(filter) {}
};

} // namespace lustrane
