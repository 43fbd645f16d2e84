#pragma once

#include "effects/frame/EffectRenderPipeline.h"

namespace lustrane {

template <class T> using GlowRenderPipeline = StagelessRenderPipeline<T, 100>;

} // namespace lustrane
