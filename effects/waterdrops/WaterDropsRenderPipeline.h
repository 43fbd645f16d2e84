#pragma once

#include "effects/frame/EffectRenderPipeline.h"

namespace lustrane {

// No stages yet: the effect renders nothing.
template <class T> class WaterDropsRenderPipeline : public EffectRenderPipeline<T> {
public:
    explicit WaterDropsRenderPipeline(Filter* filter)
        : EffectRenderPipeline<T>(filter, TileMemory{300, 0.3f, 0}) {}
};

} // namespace lustrane
