#pragma once

#include "effects/frame/EffectRenderStageTask.h"
#include "image/ProgressRange.h"

#include <cstdint>
#include <vector>

namespace lustrane {

class BacklightLight;

// Projects the render's shared light in slices that grow towards the
// in-preview point, each coloured by the gradient, and composites the glow
// over the input in the task's part.
template <class T> class BacklightRenderStageTask : public EffectRenderStageTask<T> {
public:
    using EffectRenderStageTask<T>::EffectRenderStageTask;

    void run() override;

private:
    // One slice of the projection, fixed point 16.16 where the loop samples.
    struct Slice {
        std::uint32_t colour[Pixel<ushort>::kMaxSamples];
        std::uint32_t alpha;
        std::int64_t inverseScale;
        std::int64_t centreX;
        std::int64_t centreY;
    };

    // Fills the glow of glowRect row by row and composites every row over the output.
    void projectLight(const BacklightLight& light, const Rect& glowRect, ProgressRange& progress);

    int m_colours = 3;
};

extern template class BacklightRenderStageTask<uchar>;
extern template class BacklightRenderStageTask<ushort>;

} // namespace lustrane
