#pragma once

#include "effects/frame/EffectRenderPipeline.h"

namespace lustrane {

template <class T> using GlassRenderPipeline = StagelessRenderPipeline<T, 200>;

} // namespace lustrane
