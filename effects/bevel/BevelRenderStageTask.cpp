#include "effects/bevel/BevelRenderStageTask.h"

#include "effects/bevel/BevelFilter.h"
#include "effects/bevel/BevelRenderPipeline.h"
#include "effects/frame/EffectMath.h"
#include "effects/frame/EffectParameters.h"
#include "filter/ScaledValue.h"
#include "filter/VTColor.h"
#include "filter/VTColorText.h"
#include "image/ProgressRange.h"
#include "image/VTImageBuffer.h"
#include "render/ParameterScaleFactor.h"
#include "renderkit/shading/BevelHeightMap.h"
#include "renderkit/shading/BevelTexture.h"
#include "renderkit/shading/LightSource.h"
#include "renderkit/shading/LightingValue.h"
#include "renderkit/shading/MaximumDiskTransform.h"
#include "renderkit/shading/ShadingHelpers.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <memory>
#include <optional>
#include <vector>

namespace lustrane {

namespace {

struct Depth8 {
    static void setMask(BevelHeightMapSettings& s, const SingleChannelImage<uchar>* m) { s.mask8 = m; }
    static void build(const BevelHeightMapSettings& s, SingleChannelImage<float>& d) {
        buildBevelHeightMap8(s, d);
    }
    static void curve(BevelHeightMapSettings& s, float& h, const SingleChannelImage<float>& d,
                      SingleChannelImage<float>& out) {
        applyBevelCurve8(s, h, d, out);
    }
    template <class... A> static void texture(A&&... a) { applyBevelTexture8(std::forward<A>(a)...); }
};
struct Depth16 {
    static void setMask(BevelHeightMapSettings& s, const SingleChannelImage<ushort>* m) { s.mask16 = m; }
    static void build(const BevelHeightMapSettings& s, SingleChannelImage<float>& d) {
        buildBevelHeightMap16(s, d);
    }
    static void curve(BevelHeightMapSettings& s, float& h, const SingleChannelImage<float>& d,
                      SingleChannelImage<float>& out) {
        applyBevelCurve16(s, h, d, out);
    }
    template <class... A> static void texture(A&&... a) { applyBevelTexture16(std::forward<A>(a)...); }
};
// The inputs of shadowAndHighlightSteps, compared bit for bit.
struct ShadingKey {
    std::uint32_t bits[4] = {};

    ShadingKey() = default;
    ShadingKey(float sx, float sy, float ambient, float strength) {
        const float v[4] = {sx, sy, ambient, strength};
        for (int k = 0; k < 4; ++k)
            std::memcpy(&bits[k], &v[k], sizeof(float));
    }
    bool operator==(const ShadingKey& o) const {
        return bits[0] == o.bits[0] && bits[1] == o.bits[1] && bits[2] == o.bits[2] && bits[3] == o.bits[3];
    }
};
struct ShadingMemo {
    bool set = false;
    ShadingKey key;
    ShadowAndHighlightSteps<float> steps;

    bool holds(const ShadingKey& k) const { return set && key == k; }
};

// Rows of heights made at a time where no surface needs the whole map.
constexpr int kStripRows = 32;

template <class T> struct DepthOf;
template <> struct DepthOf<uchar> { using type = Depth8; };
template <> struct DepthOf<ushort> { using type = Depth16; };

} // namespace

template <class T>
BevelRenderStageTask<T>::BevelRenderStageTask(RenderStage<T>* stage, const RenderContext<T>* context,
                                              const Rect& part)
    : EffectRenderStageTask<T>(stage, context, part) {
    if (const auto* pipeline = stage ? dynamic_cast<const BevelRenderPipeline<T>*>(stage->pipeline) : nullptr)
        m_shape = pipeline->shape();
}

template <class T> void BevelRenderStageTask<T>::run() {
    using F = BevelFilter;
    using D8 = typename DepthOf<T>::type;
    const RenderContext<T>& cx = this->renderContext();
    const ParameterMap& p = this->parameters();
    Image<T>& out = *this->outputView;
    const float full = static_cast<float>(SampleTraits<T>::full);
    const AbortTester& abort = *cx.abortTester;
    // The set-up stage made the shape for the whole render; a task run on
    // its own makes it here.
    std::shared_ptr<const BevelShape<T>> shape = m_shape;
    if (!shape || !shape->fits(cx, bevelShapeLimit(cx)))
        shape = makeBevelShape(cx, false);
    const BevelGeometry geometry = bevelGeometry(cx, *shape);
    const std::int32_t placement = geometry.placement;
    const float width = geometry.width;

    BevelHeightMapSettings settings;
    settings.width = width;
    D8::setMask(settings, shape->mask.get());
    settings.preparedMask = shape->prepared.get();
    // Final shared distances are read in place below, never copied.
    settings.sharedDistances = shape->unblurredDistances ? nullptr : shape->distances.get();
    settings.placement = placement;
    settings.bounds = out.bounds();
    settings.cornerRadius = geometry.cornerRadius;
    const float heightParameter = static_cast<float>(getIntParameterInRange(p, F::kHeight, 0, 100) * 0.01);
    settings.depth = heightParameter;
    settings.edgeSmoothing = geometry.edgeSmoothing;
    settings.topSmoothing = geometry.topSmoothing;
    BevelCurveRecord record;
    record.reset();
    record.fromString(getStringParameter(p, F::kProfile));
    settings.curve.fromRecord(record);
    settings.abortTester = &abort;

    ProgressRange progress;
    ProgressUpdateSink* sink = this->sinkPointer();
    ResolutionIndependence::DummyProgressUpdateSink quiet;
    if (!sink)
        sink = &quiet;
    // Inside the render's final distances (no top blur), every step after the
    // distances is pixel by pixel: the part reads them in place, and its
    // heights reach only one pixel beyond it, for the slopes.
    Rect mapBounds = bevelHeightMapBounds(settings);
    const Rect slopeBounds = out.bounds().inflated(1);
    const SingleChannelImage<float>* finalDistances =
        shape->unblurredDistances ? shape->distances.get() : nullptr;
    if (finalDistances && Rect::intersected(finalDistances->bounds(), slopeBounds) == slopeBounds)
        mapBounds = slopeBounds;
    else
        finalDistances = nullptr;
    progress.set(sink, 0.0, 0.35);
    settings.progress = &progress;
    std::unique_ptr<SingleChannelImage<float>> own;
    if (!finalDistances) {
        own = std::make_unique<SingleChannelImage<float>>(mapBounds);
        own->outsideValue = 0;
        D8::build(settings, *own);
    }
    const SingleChannelImage<float>& distances = finalDistances ? *finalDistances : *own;
    progress.set(sink, 0.35, 0.4);
    float maxHeight = 0;

    // A surface roughens the heights of the whole map; without one the heights
    // are made strip by strip, one pixel beyond each strip, as the shading
    // goes, in a small map that stays in the cache.
    double from = 0.4;
    const std::int32_t surface = getIntParameter(p, F::kSurface);
    const Rect& b = out.bounds();
    std::unique_ptr<SingleChannelImage<float>> heightMap;
    std::unique_ptr<SingleChannelImage<float>> stripStore;
    if (surface != F::kNoSurface) {
        heightMap = std::make_unique<SingleChannelImage<float>>(mapBounds);
        heightMap->outsideValue = 0;
        D8::curve(settings, maxHeight, distances, *heightMap);
        const float spacing =
            scaledValueToPixels(cx.wholeImageBounds, 1.0f, parameterScaleFactor(F::kBumpSpacing),
                                parseScaledValue(getStringParameter(p, F::kBumpSpacing)));
        progress.set(sink, 0.4, 0.5);
        D8::texture(abort, *heightMap, distances, surface, width, heightParameter, std::max(spacing, 1.0f),
                    static_cast<float>(getIntParameterInRange(p, F::kBumpDepth, 0, 100)),
                    getIntParameter(p, F::kSeed), maxHeight, cx.inverseScale, &progress);
        from = 0.5;
    } else if (!b.isEmpty()) {
        stripStore = std::make_unique<SingleChannelImage<float>>(
            Rect(b.left - 1, 0, b.right + 1, std::min(kStripRows, b.height()) + 2));
        settings.progress = nullptr;
    }

    LightingValue lighting;
    lighting.setDefaults();
    lighting.fromString(getStringParameter(p, F::kLighting));
    const LightSource<float> light(makeLighting(lighting), out.format);
    const int nc = out.format.colourChannels;
    const PixelFormat shade = PixelFormat::make(out.format.mode, nc, true);
    Pixel<float> highlight(shade), shadow(shade);
    highlight.fill(0.0f);
    for (int k = 0; k < nc; ++k)
        highlight.colorSamples()[k] = light.color.colorSamples()[k];
    *highlight.alphaSample() = 1.0f;
    VTColor shadowColor;
    colorFromString(shadowColor, getStringParameter(p, F::kShadowColor));
    Pixel<ushort> shadow16(shade);
    shadowColor.fillPixel16(shadow16);
    for (int k = 0; k < nc; ++k)
        shadow.colorSamples()[k] = shadow16.colorSamples()[k] / 32768.0f;
    *shadow.alphaSample() = 1.0f;

    // The shading reads the picture where the input holds it as the part does,
    // else from the part, after a copy of the input there.
    const Image<T>* picture = nullptr;
    if (cx.input && cx.input->format == out.format && cx.input->pixelStride == out.pixelStride &&
        out.pixelStride == out.format.totalChannels &&
        Rect::intersected(cx.input->bounds(), out.bounds()) == out.bounds())
        picture = cx.input.get();
    else if (cx.input)
        out.copyOverlapFrom(*cx.input);

    const float interior = getBoolParameter(p, F::kShadeInterior) ? 1.0f : 0.0f;
    const float darken = static_cast<float>(getIntParameterInRange(p, F::kDarken, 0, 100) * 0.01);
    const float inner = std::max(width - 1.5f, 0.0f);
    const bool fromAlpha = cx.transparencyIsMask;
    const bool hasAlpha = out.format.hasAlpha;
    const int ai = out.format.alphaIndex();
    Pixel<float> P(out.format);
    const int total = out.format.totalChannels;
    // A buffer may hold more samples per pixel than the format uses.
    const int step = out.pixelStride;
    const float* shadowColour = shadow.colorSamples();
    const float* highlightColour = highlight.colorSamples();
    // 8-bit samples read as fractions from a table: the same quotients, without
    // a division per sample.
    float unit8[256] = {};
    if constexpr (sizeof(T) == 1)
        for (int v = 0; v < 256; ++v)
            unit8[v] = static_cast<T>(v) / full;
    auto unit = [&](T v) {
        if constexpr (sizeof(T) == 1)
            return unit8[v];
        else
            return v / full;
    };
    const bool insideFromAlpha = fromAlpha && placement == F::kInside;
    // The slope, ambient and strength repeat along a row on flat stretches
    // and down a column beside an upright edge: their shading is kept for
    // the next pixel and for the one below.
    std::vector<ShadingMemo> below(static_cast<std::size_t>(std::max(b.width(), 0)));
    ShadingMemo last;
    for (int top = b.top; top < b.bottom; top += kStripRows) {
        const int bottom = std::min(top + kStripRows, b.bottom);
        std::optional<SingleChannelImage<float>> strip;
        if (stripStore) {
            VTImageBuffer& store = stripStore->buffer;
            strip.emplace(VTImageBuffer(store.data, store.rowBytes,
                                        Rect(b.left - 1, top - 1, b.right + 1, bottom + 1), store.elementSize,
                                        store.channels));
            D8::curve(settings, maxHeight, distances, *strip);
        }
        const SingleChannelImage<float>& heights = strip ? *strip : *heightMap;
        const float safeMax = maxHeight > 0 ? maxHeight : 1.0f;
        for (int y = top; y < bottom; ++y) {
            this->checkAbort();
            const float* hUp = heights.pixelPtr(b.left, y - 1);
            const float* hRow = heights.pixelPtr(b.left, y);
            const float* hDown = heights.pixelPtr(b.left, y + 1);
            const float* dRow = distances.pixelPtr(b.left, y);
            T* o = out.pixelPtr(b.left, y);
            const T* in = picture ? picture->pixelPtr(b.left, y) : o;
            for (int i = 0; i < b.width(); ++i, o += step, in += step) {
                const float sx = (hRow[i + 1] - hRow[i - 1]) * 0.5f;
                const float sy = (hDown[i] - hUp[i]) * 0.5f;
                const float q = dRow[i];
                float r = 1.0f;
                if (q < 1.5f && !insideFromAlpha)
                    r = q / 1.5f;
                if (q > inner)
                    r = clampValue((width - q) / 1.5f, 0.0f, 1.0f) * (1.0f - interior) + interior;
                const float ambient = (clampValue(hRow[i] / safeMax, 0.0f, 1.0f) - 1.0f) * darken + 1.0f;
                const float strength = clampValue(r, 0.0f, 1.0f);
                const ShadingKey key(sx, sy, ambient, strength);
                ShadingMemo& column = below[static_cast<std::size_t>(i)];
                if (!last.holds(key)) {
                    if (column.holds(key)) {
                        last = column;
                    } else {
                        last.set = true;
                        last.key = key;
                        last.steps =
                            shadowAndHighlightSteps(ambient, sx, sy, sx * sx + sy * sy, light, strength);
                    }
                }
                if (!column.holds(key))
                    column = last;
                const ShadowAndHighlightSteps<float>& steps = last.steps;
                if (!hasAlpha) {
                    // Each sample on its own, as layOver moves a colour without alpha.
                    for (int k = 0; k < total; ++k) {
                        float c = unit(in[k]);
                        c = c + (shadowColour[k] - c) * steps.alpha[0];
                        if (steps.count > 1)
                            c = c + (shadowColour[k] - c) * steps.alpha[1];
                        if (steps.count > 2)
                            c = c + (highlightColour[k] - c) * steps.alpha[2];
                        o[k] = static_cast<T>(clampValue(c, 0.0f, 1.0f) * full);
                    }
                    continue;
                }
                for (int k = 0; k < total; ++k)
                    P[k] = unit(in[k]);
                if (fromAlpha) {
                    if (placement == F::kInside) {
                        if (q >= 0 && q <= 1.5f)
                            P[ai] = std::min(P[ai], q / 1.5f);
                    } else {
                        P[ai] = std::min(P[ai], 1.0f - clampValue((width - q) / 1.5f, 0.0f, 1.0f));
                    }
                }
                const float kept = P[ai];
                applyShadowAndHighlightSteps(P, highlight, shadow, steps);
                if (insideFromAlpha)
                    P[ai] = kept;
                for (int k = 0; k < total; ++k)
                    o[k] = static_cast<T>(clampValue(P[k], 0.0f, 1.0f) * full);
            }
            if (this->sink)
                this->sink->update(from + (1.0 - from) * (y - b.top + 1) / b.height());
        }
    }
}

template class BevelRenderStageTask<uchar>;
template class BevelRenderStageTask<ushort>;

} // namespace lustrane
