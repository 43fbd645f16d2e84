#pragma once

#include "effects/frame/EffectRenderPipeline.h"

namespace lustrane {

template <class T> using LightningRenderPipeline = StagelessRenderPipeline<T, 100, 50>;

} // namespace lustrane
