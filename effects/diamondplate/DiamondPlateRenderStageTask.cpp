/*
 * Renders the metal plate in two steps: a height field is made for a whole tile, then each task
 * shades its part of the tile from that field. The heights start as the bar pattern, are blurred,
 * and then get pits and undulation from noise. Shading takes slopes from neighbouring heights,
 * lights the metal colour and, when a map is loaded, adds reflection and highlight. The field must
 * be complete before shading starts, since tasks only read it.
 */
#include "effects/diamondplate/DiamondPlateRenderStageTask.h"

#include "effects/diamondplate/DiamondPlateFilter.h"
#include "effects/diamondplate/DiamondPlateSettings.h"
#include "effects/frame/PixelHelpers.h"
#include "effects/frame/ReflectionMapStore.h"
#include "effects/frame/SettingsRenderStage.h"
#include "effects/frame/TextureFinish.h"
#include "effects/frame/TileField.h"
#include "image/Pixel.h"
#include "image/VTResult.h"
#include "image/blur/RecursiveGaussianBlur.h"
#include "image/math/StableMath.h"
#include "renderkit/reflection/ReflectionMapRenderer.h"
#include "renderkit/shading/LightSource.h"
#include "renderkit/shading/LightingHelpers.h"
#include "renderkit/shading/ShadingHelpers.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <vector>

namespace lustrane {

template <class T> void DiamondPlateRenderStageTask<T>::reportProgress(double fraction) const {
    if (ProgressUpdateSink* sink = this->sinkPointer())
        sink->update(fraction);
}

namespace {

// The smoothed heights around a part of the plate, one pixel wider on each side for the slopes.
void smoothHeights(const DiamondPlateSettings& s, SingleChannelImage<float>& heights,
                   const AbortTester& abort, ProgressUpdateSink* sink) {
    // Each pixel is turned by theta about the centre before the pattern is asked for its height.
    // With centre (100, 100), stretch 1 and theta 90°, pixel (110, 100) has u = 10 and v = 0, and
    // so reads the pattern at (100, 110).
    const double cosT = stableCos(s.theta);
    const double sinT = stableSin(s.theta);
    fillRowsInParallel(heights, [&](std::int32_t y, float* row) {
        abort.checkAbort();
        const Rect& r = heights.bounds();
        const double v = y * s.stretch - s.centreY;
        for (std::int32_t x = r.left; x < r.right; ++x) {
            const double u = x - s.centreX;
            const double px = cosT * u - sinT * v + s.centreX;
            const double py = sinT * u + cosT * v + s.centreY;
            row[x - r.left] = s.tread.heightAt(px, py) * s.gain;
        }
    });
    if (sink)
        sink->update(0.5);
    // Blurring comes before the noise is added, so it rounds the bars but leaves the pits sharp.
    throwOnRenderResult(recursiveGaussianBlurFloat(heights, s.sigma, abort, true, sink, 0.5, 0.7));

    // Pits where the noise sum falls below zero, and a broad undulation everywhere.
    const int R = s.roughness;
    // Heights grow with the bar width in render pixels, so that slopes keep their steepness at
    // other scales. A width of 40 at scale 2 gives 5; narrow bars stop at 1.
    const double g = std::max(1.0, 0.25 * s.barWidth / s.scale);
    // A lower bias lets more of the noise fall below zero and become pits. With the ripple at 0,
    // roughness 20 gives 0.48 and needs d below −0.88, while roughness 100 gives 0 and needs only
    // d below −0.4.
    const double bias = 0.6 - 0.6 * R / 100.0;
    // The 5 keeps a faint undulation at roughness 0, where N is 0.025. Roughness 20 gives 0.125,
    // and from 95 upwards it stays at 0.5.
    const double N = std::min(5 + R, 100) / 100.0 * 0.5;
    const FBMField<double>& dents = *s.dents;
    const NoiseField<double>& ripple = *s.ripple;
    const Rect r = heights.bounds();
    const std::int32_t width = r.width();
    fillRowsInParallel(heights, [&](std::int32_t y, float* row) {
        abort.checkAbort();
        // The buffers belong to one row because rows run in parallel. The ripple is accumulated
        // into n, which must therefore start at zero.
        std::vector<double> n(static_cast<std::size_t>(width), 0.0), d(static_cast<std::size_t>(width));
        ripple.accumulateRow<false>(r.left, width, ripple.inverseCellWidth, 0.0, y * ripple.inverseCellHeight,
                                    ripple.periodX, ripple.periodY, 1.0, n.data());
        if (R > 0)
            dents.fbmRow(r.left, y, width, d.data());
        for (std::int32_t k = 0; k < width; ++k) {
            const double noise = ripple.clampValue(n[k]);
            const double dent =
                R > 0 ? std::min(std::max(d[k] + 0.4 * (noise + 1.0) + bias, -1.0), 0.0) : 0.0;
            const float rise = static_cast<float>((1.0 - noise) * N);
            // A blurred height of 2 with g = 5, noise 0, N = 0.125 and dent −0.5 becomes 10 − 1 +
            // 0.9375 = 9.9375.
            row[k] = static_cast<float>(double(row[k]) * g + dent * 0.4 * g + double(rise) * 1.5 * g);
        }
    });
}

} // namespace

template <class T>
void DiamondPlateHeights::make(const RenderContext<T>& cx, const Rect& tile, DiamondPlateHeights& made,
                               ProgressUpdateSink* sink) {
    const DiamondPlateSettings& s = renderSettings<DiamondPlateSettings>(cx);
    // Leaves made without heights, which run checks for before it shades.
    if (Rect::intersected(tile, s.bounds).isEmpty())
        return;
    // The heights reach past the tile by the smoothing, inside the selection's bounds; where they
    // meet an edge of the bounds, by a bar's width beyond it, so that the smoothing there sees the
    // pattern go on. One pixel more on each side for the slopes.
    Rect reach = Rect::intersected(tile.inflated(s.smoothingReach()), s.bounds);
    const int bar = s.barReach();
    // Equality means that the clipping above stopped at this edge. With bounds starting at 0 and a
    // smoothing reach of 20, a tile starting at 10 is clipped to 0 and extended by the bar, while
    // one starting at 100 begins at 80 and is not.
    if (reach.left == s.bounds.left)
        reach.left -= bar;
    if (reach.top == s.bounds.top)
        reach.top -= bar;
    if (reach.right == s.bounds.right)
        reach.right += bar;
    if (reach.bottom == s.bounds.bottom)
        reach.bottom += bar;
    // Shading reads one pixel beyond its part on every side, so this margin must not fall below 1.
    auto heights = std::make_shared<SingleChannelImage<float>>(reach.inflated(2));
    smoothHeights(s, *heights, abortTesterOrNever(cx.abortTester), sink);
    // Measured after the noise and over the margin too, as the reflection renderer is given this
    // value together with the whole field. It is never below 0, even for a field that lies wholly
    // under zero.
    float highest = 0.0f;
    const Rect hb = heights->bounds();
    for (std::int32_t y = hb.top; y < hb.bottom; ++y) {
        const float* row = heights->rowPtr(y);
        for (std::int32_t x = 0; x < hb.width(); ++x)
            highest = std::max(highest, row[x]);
    }
    made.heights = std::move(heights);
    made.highest = highest;
}

template <class T> void DiamondPlateRenderStageTask<T>::run() {
    const RenderContext<T>& cx = this->renderContext();
    const DiamondPlateSettings& s = renderSettings<DiamondPlateSettings>(cx);
    Image<T>& out = *this->outputView;
    const Rect work = Rect::intersected(out.bounds(), s.bounds);
    // A part outside the bounds skips the shading but still goes through the finishing call below.
    if (!work.isEmpty()) {
        const DiamondPlateHeights& heights = tileField<DiamondPlateHeights>(cx, this->sinkPointer());
        if (heights.heights)
            shade(s, heights, work);
    }
    // Every alpha written is full: the ending brings in the input's alpha.
    finishTextureTask(cx, out);
}

template <class T>
void DiamondPlateRenderStageTask<T>::shade(const DiamondPlateSettings& s, const DiamondPlateHeights& field,
                                           const Rect& work) {
    const SingleChannelImage<float>& heights = *field.heights;
    const RenderContext<T>& cx = this->renderContext();
    Image<T>& out = *this->outputView;
    const PixelFormat& format = out.format;
    PixelFormat withAlpha = format;
    withAlpha.hasAlpha = true;
    withAlpha = withAlpha.normalized();
    const double full = SampleTraits<T>::full;

    const LightSource<double> light(s.light, format);
    Pixel<uchar> metal8(format);
    s.metal.fillPixel8(metal8);
    // Hc and K have alpha whatever the output has, so their alpha can be set without a test; M's
    // cannot.
    Pixel<double> M(format), V(format), Hc(withAlpha), K(withAlpha);
    // Shading works in the range 0 to 1, so the 8-bit metal colour is divided by 255: 219 becomes
    // about 0.859.
    for (int i = 0; i < format.colourChannels; ++i) {
        M.colorSamples()[i] = metal8.colorSamples()[i] / 255.0;
        Hc.colorSamples()[i] = M.colorSamples()[i];
    }
    if (format.hasAlpha)
        *M.alphaSample() = 1.0;
    *Hc.alphaSample() = 1.0;
    *K.alphaSample() = 1.0;
    Pixel<float> carrier(withAlpha);
    carrier.format.straightAlpha = 0;
    *carrier.alphaSample() = 1.0f;

    const double k = s.reflection.strength * 0.01;
    const PreparedReflectionMapPtr map = renderReflectionMap(cx, DiamondPlateFilter::kReflectionMap);
    std::unique_ptr<ReflectionMapRenderer<float>> renderer;
    // Without map levels the renderer stays null, and the pixels keep the plain shading of the
    // metal colour.
    if (map->levelCount > 0) {
        PixelFormat mapFormat = cx.input ? cx.input->format : format;
        mapFormat.straightAlpha = 0;
        renderer = std::make_unique<ReflectionMapRenderer<float>>(1.0f, *map, mapFormat, s.bounds, work,
                                                                  field.highest, heights, 0.0f);
    }

    const int total = format.totalChannels;
    for (std::int32_t y = work.top; y < work.bottom; ++y) {
        cx.checkAbort();
        // The rows at y − 1 and y + 1 exist even at the edges of work, thanks to the margin around
        // the height field.
        const float* above = heights.pixelPtr(work.left, y - 1);
        const float* here = heights.pixelPtr(work.left, y);
        const float* below = heights.pixelPtr(work.left, y + 1);
        T* px = out.pixelPtr(work.left, y);
        for (std::int32_t x = work.left; x < work.right;
             ++x, ++above, ++here, ++below, px += out.pixelStride) {
            // Half the difference between the two neighbours is the slope per pixel: heights 2 and
            // 5 give 1.5. The image has one channel, so an index step is one pixel.
            const double gx = (here[1] - here[-1]) * 0.5f;
            const double gy = (below[0] - above[0]) * 0.5f;
            // Shading changes V in place, so each pixel has to start again from the metal colour.
            V = M;
            // The highlight below takes the same power as the shading's specular term.
            double power = -1.0;
            applyLambertShading(V, K, 1.0, gx, gy, light.lightVector, &light.intensity, &light.exponent, 1.0,
                                &power);
            if (renderer) {
                // The reflection renderer works in float, hence the copy there and back. When the
                // output has no alpha, this loop leaves the carrier's own alpha alone.
                for (int i = 0; i < total; ++i)
                    carrier.samples[i] = static_cast<float>(V.samples[i]);
                renderer->shadeFlat(carrier, x, y, static_cast<float>(k));
                for (int i = 0; i < total; ++i)
                    V.samples[i] = carrier.samples[i];
                // Added after the reflection so that the map is not laid over the highlight. A
                // power still at −1 was not filled in by the shading, and null is passed instead.
                addSpecularHighlight(V, Hc, gx, gy, gx * gx + gy * gy, light,
                                     power >= 0.0 ? &power : nullptr);
                multiplyBlend(V, M, k);
            }
            // Clamping comes before the conversion because highlights can push a sample above 1,
            // which would not fit the integer type. The cast drops the fraction: with a full value
            // of 255, 0.5 becomes 127.
            for (int i = 0; i < total; ++i)
                px[i] = static_cast<T>(std::min(std::max(V.samples[i], 0.0), 1.0) * full);
            if (format.hasAlpha)
                px[format.alphaIndex()] = static_cast<T>(full);
        }
        // Counts finished rows, so the last one reports exactly 1. The height is not zero, since
        // run calls this only for a non-empty work rectangle.
        reportProgress(double(y + 1 - work.top) / work.height());
    }
}

// The template bodies are in this .cpp, so the 8-bit and 16-bit versions have to be instantiated
// here for callers elsewhere to link.
template void DiamondPlateHeights::make(const RenderContext<uchar>&, const Rect&, DiamondPlateHeights&,
                                        ProgressUpdateSink*);
template void DiamondPlateHeights::make(const RenderContext<ushort>&, const Rect&, DiamondPlateHeights&,
                                        ProgressUpdateSink*);
template class DiamondPlateRenderStageTask<uchar>;
template class DiamondPlateRenderStageTask<ushort>;

} // namespace lustrane
