#pragma once

#include "effects/frame/EffectRenderPipeline.h"

namespace lustrane {

template <class T> using FireRenderPipeline = StagelessRenderPipeline<T, 100>;

} // namespace lustrane
