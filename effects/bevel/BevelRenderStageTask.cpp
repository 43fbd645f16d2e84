#include "effects/bevel/BevelRenderStageTask.h"

#include "effects/bevel/BevelFilter.h"
#include "effects/bevel/BevelSettings.h"
#include "effects/bevel/BevelShape.h"
#include "effects/frame/EffectMath.h"
#include "effects/frame/SettingsRenderStage.h"
#include "image/ProgressRange.h"
#include "image/VTImageBuffer.h"
#include "renderkit/shading/BevelHeightMap.h"
#include "renderkit/shading/BevelTexture.h"
#include "renderkit/shading/LightSource.h"
#include "renderkit/shading/MaximumDiskTransform.h"
#include "renderkit/shading/SampleFractions.h"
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

// The part's distances and heights. A surface roughens the heights of the
// whole map; without one the heights are made strip by strip, one pixel
// beyond each strip, as the shading goes, in a small map that stays in the
// cache. Inside the render's final distances every step after the distances
// is pixel by pixel: the part reads them in place, and its
// heights reach only one pixel beyond it, for the slopes.
template <class T> class BevelPartHeights {
public:
    BevelPartHeights(const RenderContext<T>& cx, const BevelSettings& s, const BevelShape<T>& shape,
                     const BevelGeometry& g, const Rect& part, ProgressUpdateSink* sink)
        : m_part(part) {
        BevelHeightMapSettings& m = m_map;
        m.width = g.width;
        setBevelMask(m, shape.mask.get());
        m.preparedMask = shape.prepared.get();
        // Final shared distances are read in place below, never copied.
        m.sharedDistances = shape.finalDistances ? nullptr : shape.distances.get();
        m.placement = g.placement;
        m.bounds = part;
        m.cornerRadius = g.cornerRadius;
        m.depth = s.height;
        m.edgeSmoothing = g.edgeSmoothing;
        m.topSmoothing = g.topSmoothing;
        m.curve.fromRecord(s.profile);
        m.abortTester = cx.abortTester;
        if (!sink)
            sink = &m_quiet;

        Rect mapBounds = bevelHeightMapBounds(m);
        const Rect slopeBounds = part.inflated(1);
        m_distances = shape.finalDistances ? shape.distances.get() : nullptr;
        if (m_distances && Rect::intersected(m_distances->bounds(), slopeBounds) == slopeBounds)
            mapBounds = slopeBounds;
        else
            m_distances = nullptr;
        m_progress.set(sink, 0.0, 0.35);
        m.progress = &m_progress;
        if (!m_distances) {
            m_ownDistances = std::make_unique<SingleChannelImage<float>>(mapBounds);
            m_ownDistances->outsideValue = 0;
            buildBevelHeightMap<T>(m, *m_ownDistances);
            m_distances = m_ownDistances.get();
        }
        m_progress.set(sink, 0.35, 0.4);

        if (s.surface != BevelFilter::kNoSurface) {
            m_whole = std::make_unique<SingleChannelImage<float>>(mapBounds);
            m_whole->outsideValue = 0;
            applyBevelCurve<T>(m, m_maxHeight, *m_distances, *m_whole);
            m_progress.set(sink, 0.4, 0.5);
            const auto texture = &applyBevelTexture<T>;
            texture(*cx.abortTester, *m_whole, *m_distances, s.surface, g.width, s.height, s.bumpSpacing,
                    s.bumpDepth, s.seed, m_maxHeight, s.scale, &m_progress);
            m_from = 0.5;
        } else if (!part.isEmpty()) {
            m_stripStore = std::make_unique<SingleChannelImage<float>>(
                Rect(part.left - 1, 0, part.right + 1, std::min(kStripRows, part.height()) + 2));
            m.progress = nullptr;
        }
    }
    BevelPartHeights(const BevelPartHeights&) = delete;
    BevelPartHeights& operator=(const BevelPartHeights&) = delete;

    const SingleChannelImage<float>& distances() const { return *m_distances; }
    // The heights over rows [top, bottom) of the part and one pixel around them.
    const SingleChannelImage<float>& heights(int top, int bottom) {
        if (!m_stripStore)
            return *m_whole;
        VTImageBuffer& store = m_stripStore->buffer;
        m_strip.emplace(VTImageBuffer(store.data, store.rowBytes,
                                      Rect(m_part.left - 1, top - 1, m_part.right + 1, bottom + 1),
                                      store.elementSize, store.channels));
        applyBevelCurve<T>(m_map, m_maxHeight, *m_distances, *m_strip);
        return *m_strip;
    }
    float safeMaxHeight() const { return m_maxHeight > 0 ? m_maxHeight : 1.0f; }
    // Where the shading's share of the task's progress starts.
    double shadingStart() const { return m_from; }

private:
    Rect m_part;
    BevelHeightMapSettings m_map;
    ProgressRange m_progress;
    ResolutionIndependence::DummyProgressUpdateSink m_quiet;
    const SingleChannelImage<float>* m_distances = nullptr;
    std::unique_ptr<SingleChannelImage<float>> m_ownDistances;
    std::unique_ptr<SingleChannelImage<float>> m_whole;
    std::unique_ptr<SingleChannelImage<float>> m_stripStore;
    std::optional<SingleChannelImage<float>> m_strip;
    float m_maxHeight = 0;
    double m_from = 0.4;
};

// Lights the part's pixels row by row by the slope of the heights, with the
// strength of the rim at each pixel's distance.
template <class T> class BevelRowShader {
public:
    BevelRowShader(const RenderContext<T>& cx, const BevelSettings& s, const BevelGeometry& g, Image<T>& out)
        : m_out(out), m_light(makeLighting(s.lighting), out.format), m_highlight(shadeFormat(out.format)),
          m_shadow(shadeFormat(out.format)) {
        const int nc = out.format.colourChannels;
        m_highlight.fill(0.0f);
        for (int k = 0; k < nc; ++k)
            m_highlight.colorSamples()[k] = m_light.color.colorSamples()[k];
        *m_highlight.alphaSample() = 1.0f;
        Pixel<ushort> shadow16(shadeFormat(out.format));
        s.shadowColor.fillPixel16(shadow16);
        for (int k = 0; k < nc; ++k)
            m_shadow.colorSamples()[k] = shadow16.colorSamples()[k] / 32768.0f;
        *m_shadow.alphaSample() = 1.0f;

        // The shading reads the picture where the input holds it as the part
        // does, else from the part, after a copy of the input there.
        if (cx.input && cx.input->format == out.format && cx.input->pixelStride == out.pixelStride &&
            out.pixelStride == out.format.totalChannels &&
            Rect::intersected(cx.input->bounds(), out.bounds()) == out.bounds())
            m_picture = cx.input.get();
        else if (cx.input)
            out.copyOverlapFrom(*cx.input);

        m_placement = g.placement;
        m_width = g.width;
        m_interior = s.shadeInterior ? 1.0f : 0.0f;
        m_darken = s.darken;
        m_inner = std::max(g.width - 1.5f, 0.0f);
        m_fromAlpha = cx.transparencyIsMask;
        m_below.resize(static_cast<std::size_t>(std::max(out.bounds().width(), 0)));
    }
    BevelRowShader(const BevelRowShader&) = delete;
    BevelRowShader& operator=(const BevelRowShader&) = delete;

    void shadeRow(int y, const SingleChannelImage<float>& heights, const SingleChannelImage<float>& distances,
                  float safeMax);

private:
    // The colours laid over a pixel: the picture's colours and an alpha.
    static PixelFormat shadeFormat(const PixelFormat& f) {
        return PixelFormat::make(f.mode, f.colourChannels, true);
    }
    static constexpr float kFull = static_cast<float>(SampleTraits<T>::full);

    Image<T>& m_out;
    const Image<T>* m_picture = nullptr;
    const LightSource<float> m_light;
    Pixel<float> m_highlight;
    Pixel<float> m_shadow;
    std::int32_t m_placement = 0;
    float m_width = 1.5f;
    float m_interior = 0.0f;
    float m_darken = 0.0f;
    float m_inner = 0.0f;
    bool m_fromAlpha = false;
    const SampleFractions<T, float> m_unit;
    // The slope, ambient and strength repeat along a row on flat stretches
    // and down a column beside an upright edge: their shading is kept for
    // the next pixel and for the one below.
    std::vector<ShadingMemo> m_below;
    ShadingMemo m_last;
};

template <class T>
void BevelRowShader<T>::shadeRow(int y, const SingleChannelImage<float>& heights,
                                 const SingleChannelImage<float>& distances, float safeMax) {
    using F = BevelFilter;
    // Copies on the stack, so that the compiler knows the sample stores leave them alone.
    Image<T>& out = m_out;
    const Rect b = out.bounds();
    const int count = b.width();
    const std::int32_t placement = m_placement;
    const float width = m_width;
    const float interior = m_interior;
    const float darken = m_darken;
    const float inner = m_inner;
    const bool fromAlpha = m_fromAlpha;
    const bool insideFromAlpha = fromAlpha && placement == F::kInside;
    const bool hasAlpha = out.format.hasAlpha;
    const int ai = out.format.alphaIndex();
    const int total = out.format.totalChannels;
    // A buffer may hold more samples per pixel than the format uses.
    const int step = out.pixelStride;
    const LightSource<float> light = m_light;
    Pixel<float> highlight = m_highlight;
    Pixel<float> shadow = m_shadow;
    const float* shadowColour = shadow.colorSamples();
    const float* highlightColour = highlight.colorSamples();
    const SampleFractions<T, float>& unit = m_unit;
    Pixel<float> P(out.format);
    ShadingMemo last = m_last;
    ShadingMemo* below = m_below.data();

    const float* hUp = heights.pixelPtr(b.left, y - 1);
    const float* hRow = heights.pixelPtr(b.left, y);
    const float* hDown = heights.pixelPtr(b.left, y + 1);
    const float* dRow = distances.pixelPtr(b.left, y);
    T* o = out.pixelPtr(b.left, y);
    const T* in = m_picture ? m_picture->pixelPtr(b.left, y) : o;
    for (int i = 0; i < count; ++i, o += step, in += step) {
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
        ShadingMemo& column = below[i];
        if (!last.holds(key)) {
            if (column.holds(key)) {
                last = column;
            } else {
                last.set = true;
                last.key = key;
                last.steps = shadowAndHighlightSteps(ambient, sx, sy, sx * sx + sy * sy, light, strength);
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
                o[k] = static_cast<T>(clampValue(c, 0.0f, 1.0f) * kFull);
            }
            continue;
        }
        for (int k = 0; k < total; ++k)
            P[k] = unit(in[k]);
        // Inside the layer's own shape the layer keeps its alpha: a bevel rounded or smoothed
        // past a thin part of the shape shades it flat rather than cutting it away.
        if (fromAlpha && placement != F::kInside)
            P[ai] = std::min(P[ai], 1.0f - clampValue((width - q) / 1.5f, 0.0f, 1.0f));
        const float kept = P[ai];
        applyShadowAndHighlightSteps(P, highlight, shadow, steps);
        if (insideFromAlpha)
            P[ai] = kept;
        for (int k = 0; k < total; ++k)
            o[k] = static_cast<T>(clampValue(P[k], 0.0f, 1.0f) * kFull);
    }
    m_last = last;
}

} // namespace

template <class T> void BevelRenderStageTask<T>::run() {
    const RenderContext<T>& cx = this->renderContext();
    Image<T>& out = *this->outputView;
    const Rect& b = out.bounds();
    // The set-up stage made the shape for the whole render; a task run on
    // its own makes it here.
    const BevelSettings& settings = renderSettings<BevelSettings>(cx);
    std::shared_ptr<const BevelShape<T>> own;
    const BevelRenderShape<T>* made = this->template findRenderSlot<BevelRenderShape<T>>();
    if (!made || !made->shape || !made->shape->fits(cx, settings))
        own = makeBevelShape(cx, settings, false);
    const BevelShape<T>& shape = own ? *own : *made->shape;
    const BevelGeometry geometry = bevelGeometry(settings, shape);

    BevelPartHeights<T> maps(cx, settings, shape, geometry, b, this->sinkPointer());
    BevelRowShader<T> shader(cx, settings, geometry, out);
    const double from = maps.shadingStart();
    for (int top = b.top; top < b.bottom; top += kStripRows) {
        const int bottom = std::min(top + kStripRows, b.bottom);
        const SingleChannelImage<float>& heights = maps.heights(top, bottom);
        const float safeMax = maps.safeMaxHeight();
        for (int y = top; y < bottom; ++y) {
            this->checkAbort();
            shader.shadeRow(y, heights, maps.distances(), safeMax);
            this->reportProgress(from + (1.0 - from) * (y - b.top + 1) / b.height());
        }
    }
}

template class BevelRenderStageTask<uchar>;
template class BevelRenderStageTask<ushort>;

} // namespace lustrane
