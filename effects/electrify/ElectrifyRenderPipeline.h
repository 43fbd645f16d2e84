#pragma once

#include "effects/frame/EffectRenderPipeline.h"

namespace lustrane {

// No stages yet: the effect renders nothing.
template <class T> class ElectrifyRenderPipeline : public EffectRenderPipeline<T> {
public:
    explicit ElectrifyRenderPipeline(Filter* filter)
        : EffectRenderPipeline<T>(filter, TileMemory{100, 0.5f, 0}) {}
};

} // namespace lustrane
