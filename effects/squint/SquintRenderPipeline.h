#pragma once

#include "effects/frame/EffectRenderPipeline.h"

namespace lustrane {

// No stages yet: the effect renders nothing.
template <class T> class SquintRenderPipeline : public EffectRenderPipeline<T> {
public:
    explicit SquintRenderPipeline(Filter* filter)
        : EffectRenderPipeline<T>(filter, TileMemory::fixed(100000)) {}
};

} // namespace lustrane
