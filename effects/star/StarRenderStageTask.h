#pragma once

#include "effects/frame/EffectRenderStageTask.h"
#include "effects/star/StarRamp.h"
#include "effects/star/StarShape.h"

#include <memory>

namespace lustrane {

// What every task of one Star render shares, made on the driver's thread at the first tile.
template <class T> struct StarRenderData {
    std::unique_ptr<const StarShape> shape;
    std::unique_ptr<const StarRamp<T>> ramp;
    bool radiate = false;
    // A final render onto a layer of its own draws over unselected pixels too.
    bool ownLayer = false;
};

// The input copied into the part, then the star composited over it inside the selection.
template <class T> class StarRenderStageTask : public EffectRenderStageTask<T> {
public:
    using EffectRenderStageTask<T>::EffectRenderStageTask;

    void useRenderData(const StarRenderData<T>* data) { m_data = data; }
    void run() override;

private:
    void renderRow(std::int32_t y, Image<T>& out, Pixel<T>& colour, Pixel<T>& target) const;

    const StarRenderData<T>* m_data = nullptr;
};

extern template class StarRenderStageTask<uchar>;
extern template class StarRenderStageTask<ushort>;

} // namespace lustrane
