#pragma once

#include "effects/frame/EffectRenderStageTask.h"
#include "effects/star/StarRamp.h"
#include "effects/star/StarShape.h"

#include <memory>

namespace lustrane {

// What every task of one Star render shares, the render's settings: made on the driver's thread
// at the first tile, in the render's slots.
template <class T> struct StarRenderData {
    std::unique_ptr<const StarShape> shape;
    std::unique_ptr<const StarRamp<T>> ramp;
    bool radiate = false;
    // A final render onto a layer of its own draws over unselected pixels too.
    bool ownLayer = false;

    // Nothing without parameters or an output to draw into.
    static StarRenderData read(const RenderContext<T>& context);
};

// The input copied into the part, then the star composited over it inside the selection.
template <class T> class StarRenderStageTask : public EffectRenderStageTask<T> {
public:
    using EffectRenderStageTask<T>::EffectRenderStageTask;

    void run() override;

private:
    void renderRow(const StarRenderData<T>& data, std::int32_t y, Image<T>& out, Pixel<T>& colour,
                   Pixel<T>& target) const;
};

extern template struct StarRenderData<uchar>;
extern template struct StarRenderData<ushort>;
extern template class StarRenderStageTask<uchar>;
extern template class StarRenderStageTask<ushort>;

} // namespace lustrane
