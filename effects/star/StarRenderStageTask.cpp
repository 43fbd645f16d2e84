/*
 * Paints the star into one output part, row by row. read() turns the render context into the
 * shared shape and ramp; run() fetches them, copies the input into the part and hands each row to
 * renderRow(). That asks the shape for a pixel's depth and radius, turns one of the two into a
 * ramp position, fades the colour at the edge and by the mask, and composites it. The two scratch
 * pixels are made once per run and reused.
 */
#include "effects/star/StarRenderStageTask.h"

#include "effects/frame/PixelHelpers.h"
#include "effects/frame/SettingsRenderStage.h"
#include "image/SampleTraits.h"

#include <QSettings>

#include <algorithm>
#include <cmath>

namespace lustrane {

template <class T> StarRenderData<T> StarRenderData<T>::read(const RenderContext<T>& context) {
    StarRenderData data;
    // The early return leaves shape and ramp null, which run() takes as nothing to draw.
    if (!context.parameters || !context.output)
        return data;
    const ParameterMap& p = *context.parameters;
    data.shape = std::make_unique<const StarShape>(p, context.scaledMaskRect, context.wholeImageBounds,
                                                   context.inverseScale);
    data.ramp = std::make_unique<const StarRamp<T>>(p, context.output->format);
    data.radiate = getBoolParameter(p, fourCC("STfc"));
    // A missing setting reads as 1, so ownLayer stays false unless 2 is stored and the render mode
    // is 0.
    const int layer = QSettings().value(QStringLiteral("FilterDialog/Output On New Layer"), 1).toInt();
    data.ownLayer = context.renderMode == 0 && layer == 2;
    return data;
}

template <class T>
void StarRenderStageTask<T>::renderRow(const StarRenderData<T>& data, std::int32_t y, Image<T>& out,
                                       Pixel<T>& colour, Pixel<T>& target) const {
    const RenderContext<T>& cx = this->renderContext();
    const StarShape& shape = *data.shape;
    const SingleChannelImage<T>* mask = cx.scaledMask;
    const bool unmasked = cx.transparencyIsMask || data.ownLayer;
    const Rect& b = out.bounds();
    constexpr int full = SampleTraits<T>::full;
    for (std::int32_t x = b.left; x < b.right; ++x) {
        double depth = 0.0, r = 0.0;
        if (!shape.depthAt(x, y, depth, r))
            continue;
        // Radiating, t runs from 0 at the centre to 1 at the tip radius; otherwise from 1 at the
        // edge to 0 at the full depth. A depth of 5 with a normaliser of 20 gives t = 0.75 and
        // ramp entry 49151. The clamps catch radii and depths beyond their divisor.
        const double t = data.radiate ? std::min(std::max(r / shape.tipRadius(), 0.0), 1.0)
                                      : 1.0 - std::min(std::max(depth / shape.depthNormaliser(), 0.0), 1.0);
        data.ramp->colour(static_cast<int>(std::floor(t * 65535)), colour);
        // A reference into colour, so the fades below change the pixel that is composited. A depth
        // of 0.6 turns an alpha of 200 into 100, and a negative depth would end at 0.
        T& alpha = *colour.alphaSample();
        // Soft within 1.2 pixels of the edge.
        if (depth < 1.2)
            alpha = static_cast<T>(
                std::min(std::max(std::floor(alpha * (depth / 1.2) + 0.5), 0.0), double(full)));
        if (!unmasked && mask) {
            // Pixels beyond the mask's rectangle count as unselected and keep the copied input.
            if (!mask->bounds().contains(IntPoint{x, y}))
                continue;
            alpha = static_cast<T>(int(alpha) * int(*mask->pixelPtr(x, y)) / full);
        }
        // target is only a view of the output pixel, so compositing into it changes the image in
        // place.
        target.attach(out.pixelPtr(x, y));
        compositeOver(target, colour, target);
    }
}

template <class T> void StarRenderStageTask<T>::run() {
    if (!this->outputView)
        return;
    const RenderContext<T>& cx = this->renderContext();
    const StarRenderData<T>& data = renderSettings<StarRenderData<T>>(cx);
    if (!data.shape || !data.ramp)
        return;
    Image<T>& out = *this->outputView;
    this->checkAbort();
    this->reportProgress(0.05);
    // This must precede the rows: renderRow() skips pixels outside the star, which then have to
    // show the input already.
    if (cx.input)
        out.copyOverlapFrom(*cx.input);
    Pixel<T> colour(data.ramp->format());
    Pixel<T> target(out.format);
    const Rect& b = out.bounds();
    for (std::int32_t y = b.top; y < b.bottom; ++y) {
        this->checkAbort();
        renderRow(data, y, out, colour, target);
        // The rows cover the last fifth of the progress: the 50th of 100 reports 0.9, the last
        // 1.0. An empty part never gets here, so the height is not 0.
        this->reportProgress(0.8 + 0.2 * double(y - b.top + 1) / b.height());
    }
}

template struct StarRenderData<uchar>;
template struct StarRenderData<ushort>;
template class StarRenderStageTask<uchar>;
template class StarRenderStageTask<ushort>;

} // namespace lustrane
