#pragma once

#include "filter/RenderPipeline.h"

namespace lustrane {

template <class T> class ChromeRenderPipeline : public RenderPipeline<T> {
public:
    explicit ChromeRenderPipeline(Filter* filter) : RenderPipeline<T>(filter) {}
};

} // namespace lustrane
