#pragma once

#include "effects/frame/EffectRenderStageTask.h"

namespace lustrane {

struct DiamondPlateSettings;

// The tread plate over the task's part: a height field of the rotated pattern around the part,
// smoothed and roughened, then each pixel shaded from its slope by the light and the render's
// reflection map, over the metal colour.
template <class T> class DiamondPlateRenderStageTask : public EffectRenderStageTask<T> {
public:
    using EffectRenderStageTask<T>::EffectRenderStageTask;

    void run() override;

private:
    void buildHeights(const DiamondPlateSettings& s, SingleChannelImage<float>& heights, double from);
    void shade(const DiamondPlateSettings& s, const SingleChannelImage<float>& heights, const Rect& work);
    void reportProgress(double fraction) const;
};

extern template class DiamondPlateRenderStageTask<uchar>;
extern template class DiamondPlateRenderStageTask<ushort>;

} // namespace lustrane
