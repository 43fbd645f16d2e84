#pragma once

#include "effects/frame/EffectParameterReader.h"
#include "render/RenderStageTask.h"

namespace lustrane {

// The base of the effects' main-stage tasks: an output view over the task's
// part of the tile, plus what every task asks of its context. What the
// render's set-up stage prepared comes from findRenderSlot<D>().
template <class T> class EffectRenderStageTask : public TileRenderStageTask<T> {
public:
    using TileRenderStageTask<T>::TileRenderStageTask;

protected:
    const RenderContext<T>& renderContext() const { return *this->context; }
    const ParameterMap& parameters() const { return *this->context->parameters; }
    EffectParameterReader reader() const { return EffectParameterReader(*this->context); }
    // The sink for iterators and progress ranges; null when none was set.
    ProgressUpdateSink* sinkPointer() const { return this->sink.get(); }
};

} // namespace lustrane
