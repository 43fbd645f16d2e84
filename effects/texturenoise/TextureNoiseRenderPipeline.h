#pragma once

#include "filter/RenderPipeline.h"

namespace lustrane {

template <class T> class TextureNoiseRenderPipeline : public RenderPipeline<T> {
public:
    explicit TextureNoiseRenderPipeline(Filter* filter) : RenderPipeline<T>(filter) {}
};

} // namespace lustrane
