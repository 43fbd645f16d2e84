#pragma once

#include "effects/frame/EffectRenderStageTask.h"

namespace lustrane {

struct MarbleSettings;

// Draws the marble pattern of the render's style into the task's part, then the grain, then
// the texture ending; every pixel depends only on its position and the render's settings.
template <class T> class MarbleRenderStageTask : public EffectRenderStageTask<T> {
public:
    using EffectRenderStageTask<T>::EffectRenderStageTask;

    void run() override;

private:
    void renderVeiny(const MarbleSettings& s, const Rect& area, double from, double to);
    void renderLayered(const MarbleSettings& s, const Rect& area, double from, double to);
    void renderFractured(const MarbleSettings& s, const Rect& area, double from, double to);
    void addGrain(const MarbleSettings& s, const Rect& area, double from, double to);
    void report(double value);
};

extern template class MarbleRenderStageTask<uchar>;
extern template class MarbleRenderStageTask<ushort>;

} // namespace lustrane
