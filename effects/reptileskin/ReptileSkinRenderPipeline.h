#pragma once

#include "effects/frame/EffectRenderPipeline.h"

namespace lustrane {

// No stages yet: the effect renders nothing.
template <class T> class ReptileSkinRenderPipeline : public EffectRenderPipeline<T> {
public:
    explicit ReptileSkinRenderPipeline(Filter* filter)
        : EffectRenderPipeline<T>(filter, TileMemory{450, 0.5f, 0}) {}
};

} // namespace lustrane
