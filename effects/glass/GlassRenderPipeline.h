#pragma once

#include "effects/frame/EffectRenderPipeline.h"

namespace lustrane {

// No stages yet: the effect renders nothing.
template <class T> class GlassRenderPipeline : public EffectRenderPipeline<T> {
public:
    explicit GlassRenderPipeline(Filter* filter)
        : EffectRenderPipeline<T>(filter, TileMemory{200, 0.3f, 0}) {}
};

} // namespace lustrane
