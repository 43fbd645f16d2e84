/*
 * Shades one tile of metal over the picture already in the output. buildHeights first turns the
 * distance from the shape's edge into heights, reusing the render's shared distances where they
 * reach far enough. run then takes each pixel's slope from neighbouring heights, applies
 * reflection, highlight and tint in float, and writes the result back by alpha or by compositing.
 * The shared settings are only read, and what a tile builds for itself belongs to that tile.
 */
#include "effects/chrome/ChromeRenderStageTask.h"

#include "effects/chrome/ChromeFilter.h"
#include "effects/chrome/ChromeSettings.h"
#include "effects/frame/EffectMath.h"
#include "effects/frame/PixelHelpers.h"
#include "effects/frame/ReflectionMapStore.h"
#include "effects/frame/SettingsRenderStage.h"
#include "image/Pixel.h"
#include "image/ProgressRange.h"
#include "renderkit/reflection/ReflectionMapRenderer.h"
#include "renderkit/shading/BevelHeightMap.h"
#include "renderkit/shading/BevelTexture.h"
#include "renderkit/shading/LightSource.h"
#include "renderkit/shading/LightingHelpers.h"
#include "renderkit/shading/MaximumDiskTransform.h"

#include <algorithm>
#include <memory>

namespace lustrane {

namespace {

// The float pixel that carries a sample of T, with an alpha whatever the image has.
PixelFormat shadeFormat(const PixelFormat& input) {
    // Alpha is forced on because the shading needs a place for coverage even when the picture is
    // opaque.
    PixelFormat f = input;
    f.straightAlpha = 0;
    f.hasAlpha = true;
    return f.normalized();
}

// Clamping comes before the cast because converting an out-of-range float to an integer is
// undefined. The cast truncates: with a full value of 255, a sample of 0.5 becomes 127.5 and is
// stored as 127.
template <class T> void writeSamples(const Pixel<float>& from, Pixel<T>& to) {
    constexpr float full = static_cast<float>(SampleTraits<T>::full);
    const int nc = to.format.colourChannels;
    for (int k = 0; k < nc; ++k)
        to.colorSamples()[k] = static_cast<T>(clampValue(from.colorSamples()[k], 0.0f, 1.0f) * full);
    if (to.format.hasAlpha)
        *to.alphaSample() = static_cast<T>(clampValue(*from.alphaSample(), 0.0f, 1.0f) * full);
}

// The bevel's edge distances and heights over the part and around it.
template <class T> struct ChromeHeights {
    // Points either into the render's settings, which must then outlive this struct, or at own.
    // Since own is on the heap, the pointer stays good when the struct is moved.
    const SingleChannelImage<float>* distances = nullptr; // the render's, or own
    std::unique_ptr<SingleChannelImage<float>> own;
    std::unique_ptr<SingleChannelImage<float>> heights;
    float heightScale = 0.0f;
    // The fraction of the tile's progress already spent when shading starts: 0.5, or 0.7 once a
    // texture has been applied.
    double shadingFrom = 0.5;
};

// Works in a fixed order: distances, then the curve that makes heights of them, then the optional
// texture that alters those heights. The bounds of the height map depend on where the distances
// came from.
template <class T>
ChromeHeights<T> buildHeights(const RenderContext<T>& cx, const ChromeSettings<T>& s, const Rect& part,
                              ProgressUpdateSink* sink) {
    // Stands in when the caller has no sink, so the progress ranges below need no null tests.
    // Declared before progress, it also outlives it.
    ResolutionIndependence::DummyProgressUpdateSink quiet;
    if (!sink)
        sink = &quiet;
    BevelHeightMapSettings m;
    m.width = s.width;
    setBevelMask(m, s.shape.get());
    m.preparedMask = s.prepared.get();
    m.placement = s.placement;
    m.bounds = part;
    m.cornerRadius = s.cornerRadius;
    m.depth = s.height;
    m.edgeSmoothing = s.edgeSmoothing;
    m.topSmoothing = s.topSmoothing;
    m.curve.fromRecord(s.profile);
    m.abortTester = cx.abortTester;
    ProgressRange progress(sink, 0.0, 0.2);
    m.progress = &progress;

    ChromeHeights<T> h;
    Rect mapBounds = bevelHeightMapBounds(m);
    const Rect reach = part.inflated(ChromeSettings<T>::kHeightReach);
    // The distances are null if the render's area was empty or the measuring was aborted, and they
    // may not cover a part that lies partly outside that area. Each of these cases falls to the
    // other branch.
    if (s.distances && s.finalDistances && Rect::intersected(s.distances->bounds(), reach) == reach) {
        // The render's final distances, read in place; the heights only as far as the part's
        // slopes and reflection look.
        mapBounds = reach;
        h.distances = s.distances.get();
    } else {
        // Final distances that do not cover the reach are not passed on as shared ones: their top
        // may already be blurred, and building from them would blur it twice.
        h.own = std::make_unique<SingleChannelImage<float>>(mapBounds);
        h.own->outsideValue = 0;
        // The render's distances where they cover the map: the tile measures none of its own.
        if (s.distances && !s.finalDistances)
            m.sharedDistances = s.distances.get();
        buildBevelHeightMap<T>(m, *h.own);
        h.distances = h.own.get();
    }
    progress.set(sink, 0.2, 0.5);
    h.heights = std::make_unique<SingleChannelImage<float>>(mapBounds);
    h.heights->outsideValue = 0;
    // Must run before the texture and the map renderer, which both take heightScale along with the
    // heights.
    applyBevelCurve<T>(m, h.heightScale, *h.distances, *h.heights);
    if (s.surface != ChromeFilter::kNoSurface) {
        progress.set(sink, 0.5, 0.7);
        applyBevelTexture<T>(abortTesterOrNever(cx.abortTester), *h.heights, *h.distances, s.surface, s.width,
                             s.height, s.bumpSpacing, s.bumpDepth, s.seed, h.heightScale, s.scale, &progress);
        h.shadingFrom = 0.7;
    }
    return h;
}

} // namespace

// The output has to hold the picture on entry, because each pixel is read from it before being
// overwritten.
template <class T> void ChromeRenderStageTask<T>::run() {
    const RenderContext<T>& cx = this->renderContext();
    const ChromeSettings<T>& s = renderSettings<ChromeSettings<T>>(cx);
    Image<T>& out = *this->outputView;
    const Rect part = out.bounds();
    if (part.isEmpty())
        return;
    const ChromeHeights<T> maps = buildHeights(cx, s, part, this->sinkPointer());
    const SingleChannelImage<float>& H = *maps.heights;
    const SingleChannelImage<float>& D = *maps.distances;

    const PixelFormat layout = cx.input ? cx.input->format : out.format;
    const PixelFormat qFormat = shadeFormat(layout);
    const LightSource<float> light(makeLighting(s.lighting), layout);
    // The light is built in the picture's layout, which may lack alpha, so its colour is copied by
    // channel and the alpha is set to opaque by hand.
    Pixel<float> highlight(qFormat);
    highlight.fill(0.0f);
    for (int k = 0; k < qFormat.colourChannels; ++k)
        highlight.colorSamples()[k] = light.color.colorSamples()[k];
    *highlight.alphaSample() = 1.0f;
    PixelFormat tintFormat = layout;
    tintFormat.straightAlpha = 0;
    tintFormat.hasAlpha = false;
    Pixel<uchar> tint8(tintFormat);
    s.tint.fillPixel8(tint8);
    Pixel<float> tint(tintFormat);
    for (int k = 0; k < tintFormat.colourChannels; ++k)
        tint.colorSamples()[k] = tint8.colorSamples()[k] / 255.0f;

    PixelFormat mapFormat = layout;
    mapFormat.straightAlpha = 0;
    const PreparedReflectionMapPtr map = renderReflectionMap(cx, ChromeFilter::kReflectionMap);
    // Stays null for a map without levels; the metal then gets its highlight and tint but no
    // mirroring. The renderer is built from map and the heights, so those locals are declared
    // before it and destroyed after it.
    std::unique_ptr<ReflectionMapRenderer<float>> renderer;
    if (map->levelCount > 0)
        renderer = std::make_unique<ReflectionMapRenderer<float>>(1.0f, *map, mapFormat, s.clip, part,
                                                                  maps.heightScale, H, s.height);

    constexpr float full = static_cast<float>(SampleTraits<T>::full);
    const int nc = out.format.colourChannels;
    const bool hasAlpha = out.format.hasAlpha;
    const bool fromAlpha = cx.transparencyIsMask;
    Pixel<float> Q(qFormat);
    Pixel<T> top(shadeFormat(out.format));
    Pixel<T> pixel(out.format);
    const double from = maps.shadingFrom;
    for (std::int32_t y = part.top; y < part.bottom; ++y) {
        this->checkAbort();
        // The rows above and below, and the pixels left and right of each row's ends, lie outside
        // the part. The height map must therefore extend at least one pixel past it on every side.
        const float* above = H.pixelPtr(part.left, y - 1);
        const float* here = H.pixelPtr(part.left, y);
        const float* below = H.pixelPtr(part.left, y + 1);
        const float* d = D.pixelPtr(part.left, y);
        T* o = out.pixelPtr(part.left, y);
        const bool rowInClip = y >= s.clip.top && y < s.clip.bottom;
        for (std::int32_t i = 0; i < part.width(); ++i, o += out.pixelStride) {
            const std::int32_t x = part.left + i;
            // Central difference, in height per pixel: neighbours of 0.2 and 0.6 give a slope of
            // 0.2.
            const float gx = (here[i + 1] - here[i - 1]) * 0.5f;
            const float gy = (below[i] - above[i]) * 0.5f;
            pixel.attach(o);
            // Reset for each pixel, because the previous one left the flag at 1 for the blend.
            Q.format.straightAlpha = 0;
            for (int k = 0; k < nc; ++k)
                Q.colorSamples()[k] = pixel.colorSamples()[k] / full;
            *Q.alphaSample() = hasAlpha ? *pixel.alphaSample() / full : 1.0f;
            if (renderer && rowInClip && x >= s.clip.left && x < s.clip.right)
                renderer->shadeAtPosition(Q, x, y, 1.0f);
            addThresholdHighlightFloat(Q, highlight, gx, gy, gx * gx + gy * gy, light, 0.5f, 1.0f);
            multiplyBlend(Q, tint, s.keep);
            // Fades the metal in over the first 1.5 pixels from the edge: a distance of 0.75 gives
            // a coverage of 0.5. At 0 the composite below leaves the picture as it was.
            const float n = d[i] >= 1.5f ? 1.0f : clampValue(d[i] / 1.5f, 0.0f, 1.0f);
            Q.format.straightAlpha = 1;
            if (fromAlpha && hasAlpha) {
                // The layer keeps its own alpha: a bevel rounded or smoothed past a thin part
                // of the shape lays flat metal there rather than cutting it away.
                *Q.alphaSample() = std::min(*Q.alphaSample(), *pixel.alphaSample() / full);
                writeSamples(Q, pixel);
            } else {
                *Q.alphaSample() = n;
                writeSamples(Q, top);
                compositeOver(pixel, top, pixel);
            }
        }
        // Spreads the rows over what is left of the progress: starting from 0.5, row 50 of 100
        // reports 0.75.
        this->reportProgress(from + (1.0 - from) * (y - part.top + 1) / part.height());
    }
}

// These match the extern declarations in the header; another sample type needs a line in both
// places.
template class ChromeRenderStageTask<uchar>;
template class ChromeRenderStageTask<ushort>;

} // namespace lustrane
