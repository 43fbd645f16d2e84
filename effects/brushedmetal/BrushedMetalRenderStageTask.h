#pragma once

#include "effects/frame/EffectRenderStageTask.h"

namespace lustrane {

template <class T> struct BrushedMetalRender;
template <class T> struct BrushedMetalRing;

// Makes the render's hand-brushed ring patch, once, before the first tile's strokes are laid.
template <class T> class BrushedMetalSetupRenderStageTask : public RenderStageTask<T> {
public:
    BrushedMetalSetupRenderStageTask(RenderStage<T>* stage, const RenderContext<T>* context)
        : RenderStageTask<T>(stage, context) {}

    void run() override;
};

// Fills the selection's part of the task's view with brushed metal: streaks or rings lit in one
// pass, or hand-brushed strokes, each a re-lit copy of the render's ring patch, laid over each other.
template <class T> class BrushedMetalRenderStageTask : public EffectRenderStageTask<T> {
public:
    using EffectRenderStageTask<T>::EffectRenderStageTask;

    void run() override;

private:
    void renderLit(const BrushedMetalRender<T>& render, const Rect& area);
    void renderHandBrushed(const BrushedMetalRender<T>& render, const BrushedMetalRing<T>& ring,
                           const Rect& area);
    void reportProgress(double fraction) const;
};

extern template class BrushedMetalSetupRenderStageTask<uchar>;
extern template class BrushedMetalSetupRenderStageTask<ushort>;
extern template class BrushedMetalRenderStageTask<uchar>;
extern template class BrushedMetalRenderStageTask<ushort>;

} // namespace lustrane
