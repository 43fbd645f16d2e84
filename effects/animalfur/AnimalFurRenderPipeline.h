#pragma once

#include "filter/RenderPipeline.h"

namespace lustrane {

template <class T> class AnimalFurRenderPipeline : public RenderPipeline<T> {
public:
    explicit AnimalFurRenderPipeline(Filter* filter) : RenderPipeline<T>(filter) {}
};

} // namespace lustrane
