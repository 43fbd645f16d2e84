#pragma once

#include "effects/frame/EffectRenderPipeline.h"

namespace lustrane {

// No stages yet: the effect renders nothing.
template <class T> class CloudsRenderPipeline : public EffectRenderPipeline<T> {
public:
    explicit CloudsRenderPipeline(Filter* filter)
        : EffectRenderPipeline<T>(filter, TileMemory{100, 0.3f, 0}) {}
};

} // namespace lustrane
