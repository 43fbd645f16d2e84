#pragma once

#include "effects/frame/EffectRenderPipeline.h"

namespace lustrane {

// No stages yet: the effect renders nothing.
template <class T> class ChromeRenderPipeline : public EffectRenderPipeline<T> {
public:
    explicit ChromeRenderPipeline(Filter* filter)
        : EffectRenderPipeline<T>(filter, TileMemory{150, 0.3f, 0}) {}
};

} // namespace lustrane
