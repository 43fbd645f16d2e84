#pragma once

#include "effects/frame/EffectRenderPipeline.h"

namespace lustrane {

// No stages yet: the effect renders nothing.
template <class T> class TextureNoiseRenderPipeline : public EffectRenderPipeline<T> {
public:
    explicit TextureNoiseRenderPipeline(Filter* filter)
        : EffectRenderPipeline<T>(filter, TileMemory{50, 0.3f, 0}) {}
};

} // namespace lustrane
