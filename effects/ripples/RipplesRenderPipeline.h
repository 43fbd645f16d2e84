#pragma once

#include "filter/RenderPipeline.h"

namespace lustrane {

template <class T> class RipplesRenderPipeline : public RenderPipeline<T> {
public:
    explicit RipplesRenderPipeline(Filter* filter) : RenderPipeline<T>(filter) {}
};

} // namespace lustrane
