#include "effects/star/StarRenderStageTask.h"

#include "effects/frame/PixelHelpers.h"
#include "image/SampleTraits.h"

#include <algorithm>
#include <cmath>

namespace lustrane {

template <class T>
void StarRenderStageTask<T>::renderRow(std::int32_t y, Image<T>& out, Pixel<T>& colour,
                                       Pixel<T>& target) const {
    const RenderContext<T>& cx = this->renderContext();
    const StarShape& shape = *m_data->shape;
    const SingleChannelImage<T>* mask = cx.scaledMask;
    const bool unmasked = cx.transparencyIsMask || m_data->ownLayer;
    const Rect& b = out.bounds();
    constexpr int full = SampleTraits<T>::full;
    for (std::int32_t x = b.left; x < b.right; ++x) {
        double depth = 0.0, r = 0.0;
        if (!shape.depthAt(x, y, depth, r))
            continue;
        const double t = m_data->radiate
                             ? std::min(std::max(r / shape.tipRadius(), 0.0), 1.0)
                             : 1.0 - std::min(std::max(depth / shape.depthNormaliser(), 0.0), 1.0);
        m_data->ramp->colour(static_cast<int>(std::floor(t * 65535)), colour);
        T& alpha = *colour.alphaSample();
        // Soft within 1.2 pixels of the edge.
        if (depth < 1.2)
            alpha = static_cast<T>(
                std::min(std::max(std::floor(alpha * (depth / 1.2) + 0.5), 0.0), double(full)));
        if (!unmasked && mask) {
            if (!mask->bounds().contains(IntPoint{x, y}))
                continue;
            alpha = static_cast<T>(int(alpha) * int(*mask->pixelPtr(x, y)) / full);
        }
        target.attach(out.pixelPtr(x, y));
        compositeOver(target, colour, target);
    }
}

template <class T> void StarRenderStageTask<T>::run() {
    if (!this->outputView || !m_data || !m_data->shape || !m_data->ramp)
        return;
    const RenderContext<T>& cx = this->renderContext();
    Image<T>& out = *this->outputView;
    this->checkAbort();
    this->reportProgress(0.05);
    if (cx.input)
        out.copyOverlapFrom(*cx.input);
    Pixel<T> colour(m_data->ramp->format());
    Pixel<T> target(out.format);
    const Rect& b = out.bounds();
    for (std::int32_t y = b.top; y < b.bottom; ++y) {
        this->checkAbort();
        renderRow(y, out, colour, target);
        this->reportProgress(0.8 + 0.2 * double(y - b.top + 1) / b.height());
    }
}

template class StarRenderStageTask<uchar>;
template class StarRenderStageTask<ushort>;

} // namespace lustrane
