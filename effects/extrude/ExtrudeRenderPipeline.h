#pragma once

#include "effects/frame/EffectRenderPipeline.h"

namespace lustrane {

template <class T> using ExtrudeRenderPipeline = StagelessRenderPipeline<T, 150>;

} // namespace lustrane
