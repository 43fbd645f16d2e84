#pragma once

#include "effects/frame/EffectRenderStageTask.h"
#include "image/Image.h"
#include "render/RenderStageTask.h"

#include <memory>

namespace lustrane {

// The shadow of one render, built once over the blur rectangle J before any
// tile is drawn and only sampled afterwards: a one-channel mask, or, for a
// reflection of the selection's colours, an image of the premultiplied
// selected pixels. Neither when the shape is empty.
template <class T> struct ShadowShape {
    bool built = false;
    std::shared_ptr<SingleChannelImage<T>> mask;
    std::shared_ptr<Image<T>> reflection;
};

// Builds, fades and blurs the render's ShadowShape; later tiles find it built.
template <class T> class ShadowShapeTask : public RenderStageTask<T> {
public:
    using RenderStageTask<T>::RenderStageTask;

    void run() override;
};

// Maps every pixel of its part back onto the shadow, keeps the selected
// shape in front of it and composites it over the picture.
template <class T> class ShadowRenderStageTask : public EffectRenderStageTask<T> {
public:
    using EffectRenderStageTask<T>::EffectRenderStageTask;

    void run() override;
};

extern template class ShadowShapeTask<uchar>;
extern template class ShadowShapeTask<ushort>;
extern template class ShadowRenderStageTask<uchar>;
extern template class ShadowRenderStageTask<ushort>;

} // namespace lustrane
