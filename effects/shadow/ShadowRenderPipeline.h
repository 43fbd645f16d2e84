#pragma once

#include "effects/frame/EffectRenderPipeline.h"

namespace lustrane {

// No stages yet: the effect renders nothing.
template <class T> class ShadowRenderPipeline : public EffectRenderPipeline<T> {
public:
    explicit ShadowRenderPipeline(Filter* filter)
        : EffectRenderPipeline<T>(filter, TileMemory{50, 0.3f, 0}) {}
};

} // namespace lustrane
