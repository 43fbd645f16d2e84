#pragma once

#include "effects/frame/EffectRenderPipeline.h"

namespace lustrane {

// No stages yet: the effect renders nothing.
template <class T> class ExtrudeRenderPipeline : public EffectRenderPipeline<T> {
public:
    explicit ExtrudeRenderPipeline(Filter* filter)
        : EffectRenderPipeline<T>(filter, TileMemory{150, 0.3f, 0}) {}
};

} // namespace lustrane
