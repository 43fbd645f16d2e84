#include "effects/reptileskin/ReptileSkinRenderStageTask.h"

#include "effects/frame/EffectMath.h"
#include "effects/frame/ImageSampling.h"
#include "effects/frame/PixelHelpers.h"
#include "effects/frame/SelectionMask.h"
#include "effects/reptileskin/ReptileSkinLattice.h"
#include "effects/reptileskin/ReptileSkinNoise.h"
#include "effects/reptileskin/ReptileSkinRenderPipeline.h"
#include "image/SampleTraits.h"
#include "renderkit/shading/LightSource.h"
#include "renderkit/shading/LightingHelpers.h"
#include "renderkit/shading/ShadingHelpers.h"

#include <algorithm>
#include <cmath>

namespace lustrane {

template <class T> void ReptileSkinSetupRenderStageTask<T>::run() {
    const RenderContext<T>& cx = *this->context;
    ReptileSkinNoise& noise = this->template renderSlot<ReptileSkinNoise>();
    // The images cover the whole selection: later tiles find them made.
    if (noise.surface || !cx.parameters)
        return;
    const ReptileSkinSettings s =
        ReptileSkinSettings::read(*cx.parameters, cx.wholeImageBounds, cx.inverseScale);
    ReptileSkinLattice lattice;
    lattice.readShape(s);
    lattice.fitToRect(s, cx.inverseScale, s.latticeRect(cx.scaledMaskRect));
    const Rect g = reptileSkinNoiseRect(s, cx.scaledMaskRect, cx.scaledImageBounds);
    ReptileSkinNoise made;
    made.surface = std::make_unique<SingleChannelImage<float>>(g);
    made.displacementX = std::make_unique<SingleChannelImage<float>>(g);
    made.displacementY = std::make_unique<SingleChannelImage<float>>(g);
    made.edgeBumps = std::make_unique<SingleChannelImage<float>>(g);
    fillReptileSkinNoise(made, s, cx.inverseScale, lattice,
                         TileSize{cx.maskRect.width(), cx.maskRect.height()},
                         abortTesterOrNever(cx.abortTester), this->sink.get());
    noise = std::move(made);
}

template <class T> const ReptileSkinSettings& ReptileSkinRenderStageTask<T>::settings() const {
    // Only a Reptile Skin stage makes these tasks.
    return static_cast<const ReptileSkinRenderStage<T>*>(this->stage)->settings();
}

namespace {

struct RealRect {
    double left, top, right, bottom;
};

// Bounds of r turned by angle about (cx, cy), as the pixels map into the lattice.
RealRect rotatedBox(const RealRect& r, double angle, double cx, double cy) {
    const double c = std::cos(angle), s = std::sin(angle);
    RealRect out{1e300, 1e300, -1e300, -1e300};
    for (double x : {r.left, r.right})
        for (double y : {r.top, r.bottom}) {
            const double u = cx + c * (x - cx) - s * (y - cy);
            const double v = cy + s * (x - cx) + c * (y - cy);
            out = {std::min(out.left, u), std::min(out.top, v), std::max(out.right, u),
                   std::max(out.bottom, v)};
        }
    return out;
}

template <class T> class ScalePainter {
public:
    static constexpr int kFull = SampleTraits<T>::full;
    static constexpr int kSelected = kFull == 255 ? 127 : 16384;

    ScalePainter(const ReptileSkinSettings& s, const RenderContext<T>& cx, const ReptileSkinNoise& noise,
                 Image<T>& out)
        : m_s(s), m_cx(cx), m_noise(noise), m_out(out), m_input(*cx.input),
          m_mask(makeSelectionMask<T>(cx.scaledMask, cx.input->bounds())), m_S(cx.scaledMaskRect),
          m_light(s.lighting, out.format), m_solid(out.format), m_A(out.format), m_B(out.format),
          m_mixed(out.format), m_average(out.format), m_inputPixel(out.format), m_shaded(out.format),
          m_colour(out.format),
          m_highlight(PixelFormat::make(out.format.mode, out.format.colourChannels, true)),
          m_shadow(PixelFormat::make(out.format.mode, out.format.colourChannels, true)) {
        prepare();
    }

    void paint(ProgressUpdateSink* sink);

private:
    void prepare();
    void paintCell(int col, int row);
    bool firstPass(const Rect& area);
    void secondPass(const Rect& area);
    void edgeFrom(const Pixel<T>& scale, Pixel<T>& edge) const;
    static constexpr double kTemplateLimit = 4.0 * 1024 * 1024;
    double templateValue(int x, int y) const {
        return m_T.contains(IntPoint{x, y}) ? std::clamp(m_lattice.bumpHeight(x, y), 0.0, 1.0) * m_I : 0.0;
    }
    // The bilinear sample of the template at p, from the profile itself.
    double templateSample(const double p[2]) const {
        const int x0 = static_cast<int>(std::floor(p[0])), y0 = static_cast<int>(std::floor(p[1]));
        const double fx = p[0] - x0, fy = p[1] - y0;
        const double q00 = templateValue(x0, y0), q01 = templateValue(x0, y0 + 1);
        const double q10 = templateValue(x0 + 1, y0), q11 = templateValue(x0 + 1, y0 + 1);
        if (q00 == q01 && q10 == q11 && q00 == q10)
            return q00;
        return (1.0 - fx) * (1.0 - fy) * q00 + (1.0 - fx) * fy * q01 + (1.0 - fy) * fx * q10 + fx * fy * q11;
    }
    IntPoint lookup(int x, int y) const {
        return m_s.seamless ? m_S.wrapPoint(IntPoint{x, y}) : IntPoint{x, y};
    }

    const ReptileSkinSettings& m_s;
    const RenderContext<T>& m_cx;
    const ReptileSkinNoise& m_noise;
    Image<T>& m_out;
    const Image<T>& m_input;
    std::shared_ptr<SingleChannelImage<T>> m_mask;
    Rect m_S;
    ReptileSkinLattice m_lattice;
    LightSource<double> m_light;
    Pixel<T> m_solid, m_A, m_B, m_mixed, m_average, m_inputPixel, m_shaded;
    Pixel<double> m_colour, m_highlight, m_shadow;
    bool m_fromImage = false, m_drawOutside = false;
    double m_theta = 0.0, m_cos = 1.0, m_sin = 0.0, m_edgeMul = 1.0, m_boost = 0.0, m_I = 1.0;
    double m_cx0 = 0.0, m_cy0 = 0.0, m_Lx = 0.0, m_Ly = 0.0;
    RealRect m_D1{}, m_D2{};
    Rect m_Q, m_N, m_T;
    // How far from a cell's centre its scale can show, in pixels.
    double m_reach = 0.0;
    std::unique_ptr<SingleChannelImage<double>> m_heights, m_coverage, m_template;
    // The cell being painted.
    double m_xc = 0.0, m_yc = 0.0;
    double m_sum[Pixel<T>::kMaxSamples] = {};
    int m_colourCount = 0, m_maskHits = 0;
};

template <class T> void ScalePainter<T>::prepare() {
    const ReptileSkinSettings& s = m_s;
    const double degrees = s.seamless ? s.snappedOrientation() : s.orientation;
    m_theta = degrees * 0.017453292;
    m_cos = std::cos(m_theta);
    m_sin = std::sin(m_theta);
    m_lattice.readShape(s);
    m_lattice.fitToRect(s, m_cx.inverseScale, s.latticeRect(m_S));
    s.fill.color(0).fillPixel(m_solid);
    m_solid.setOpaque();
    m_fromImage = s.fill.fillMode == LayerFillValue::kMode2;
    m_edgeMul = s.edgeMultiplier();
    m_drawOutside = s.drawOutside && !s.seamless;
    for (int k = 0; k < m_highlight.format.colourChannels && k < m_light.color.format.colourChannels; ++k)
        m_highlight.colorSamples()[k] = m_light.color.colorSamples()[k];
    m_boost = s.lightBoost * 0.5 * 0.01;
    m_I = s.surfaceHeight / 100.0 * m_lattice.featureSize + 1.0;
    m_cx0 = m_S.left + 0.5 * (m_S.right - m_S.left - 1);
    m_cy0 = m_S.top + 0.5 * (m_S.bottom - m_S.top - 1);
    const double m =
        1.4 + 2.6 * std::clamp(s.distortion / 100.0 + 0.5 * std::clamp(s.aspect - 1.0, 0.0, 1.0), 0.0, 1.0);
    m_Lx = m * m_lattice.spacingX;
    m_Ly = m * m_lattice.spacingY;
    const RealRect S{double(m_S.left), double(m_S.top), double(m_S.right), double(m_S.bottom)};
    m_D1 = rotatedBox(S, m_theta, (S.left + S.right) * 0.5, (S.top + S.bottom) * 0.5);
    m_D1 = {m_D1.left - m_Lx, m_D1.top - m_Ly, m_D1.right + m_Lx, m_D1.bottom + m_Ly};
    m_Q = m_drawOutside ? m_out.bounds() : Rect::intersected(m_S, m_out.bounds());
    const RealRect Q{double(m_Q.left), double(m_Q.top), double(m_Q.right), double(m_Q.bottom)};
    m_D2 = rotatedBox(Q, m_theta, m_cx0, m_cy0);
    m_D2 = {m_D2.left - m_Lx, m_D2.top - m_Ly, m_D2.right + m_Lx, m_D2.bottom + m_Ly};
    m_N = (s.seamless ? m_S : m_input.bounds()).inflated(1);
    m_T = Rect(static_cast<int>(std::floor(-m_Lx)), static_cast<int>(std::floor(-m_Ly)),
               static_cast<int>(std::ceil(m_Lx)), static_cast<int>(std::ceil(m_Ly)));
    m_T.rotatedBounds(m_theta, IntPoint{0, 0});
    m_heights = std::make_unique<SingleChannelImage<double>>(m_N);
    m_coverage = std::make_unique<SingleChannelImage<double>>(m_N);
    m_heights->fill(0.0);
    m_coverage->fill(0.0);
    int bx = std::max(std::abs(m_T.left), std::abs(m_T.right));
    int by = std::max(std::abs(m_T.top), std::abs(m_T.bottom));
    // A template larger than the picture could ever need is evaluated where it is sampled instead.
    if (static_cast<double>(m_T.width()) * m_T.height() <= kTemplateLimit) {
        m_template = std::make_unique<SingleChannelImage<double>>(m_T);
        bx = by = 0;
        for (int y = m_T.top; y < m_T.bottom; ++y)
            for (int x = m_T.left; x < m_T.right; ++x) {
                const double v = templateValue(x, y);
                m_template->at(x, y) = v;
                if (v > 0.0) {
                    bx = std::max(bx, std::abs(x));
                    by = std::max(by, std::abs(y));
                }
            }
    }
    // A pixel shows the scale only where its coverage is above 0: within the bump (Snake) or the
    // hexagon (Lizard), moved by at most the distortion; beyond that it only needs no work.
    const double sx = m_lattice.overlapping ? bx + 1.0 : m_lattice.halfWidth + 1.0;
    const double sy = m_lattice.overlapping ? by + 1.0 : m_lattice.vertexY + 1.0;
    const double shift = 1.5 * s.distortion / 100.0 * m_lattice.featureSize + 1.0;
    m_reach = std::hypot(sx, sy) + shift * std::sqrt(2.0) + 2.0;
}

template <class T> void ScalePainter<T>::paint(ProgressUpdateSink* sink) {
    if (m_Q.isEmpty())
        return;
    const double sx = m_lattice.spacingX, sy = m_lattice.spacingY;
    const int rowCount = static_cast<int>(std::ceil((m_D1.bottom - m_D1.top) / sy)) + 1;
    const int colMin = static_cast<int>(std::floor((m_D2.left - m_D1.left) / sx));
    const int colMax = static_cast<int>(std::ceil((m_D2.right - m_D1.left) / sx));
    const int rowMin = static_cast<int>(std::floor((m_D2.top - m_D1.top) / sy));
    const int rowMax = static_cast<int>(std::ceil((m_D2.bottom - m_D1.top) / sy));
    const int half = rowCount / 2;
    for (int col = colMax, done = 0; col >= colMin; --col, ++done) {
        if (sink)
            sink->update(colMax == colMin ? 0.0 : double(done) / (colMax - colMin));
        m_cx.checkAbort();
        for (int i = 0; i < rowCount; ++i) {
            m_cx.checkAbort();
            const int j = i < half ? 2 * i + 1 : 2 * (i - half);
            if (j >= rowMin && j <= rowMax)
                paintCell(col, j);
        }
    }
}

template <class T> void ScalePainter<T>::paintCell(int col, int j) {
    m_xc = (col + 0.5 * (j % 2)) * m_lattice.spacingX + m_D1.left;
    m_yc = j * m_lattice.spacingY + m_D1.top;
    const double px = m_cx0 + m_cos * (m_xc - m_cx0) + m_sin * (m_yc - m_cy0);
    const double py = m_cy0 - m_sin * (m_xc - m_cx0) + m_cos * (m_yc - m_cy0);
    Rect f0 = m_T;
    f0.translate(IntPoint{static_cast<int>(std::floor(px + 0.5)), static_cast<int>(std::floor(py + 0.5))});
    f0.inflate(1);
    // Pixels beyond the scale's reach add nothing to its colour or its hits, and their heights
    // are read by no pixel the scale covers.
    const Rect near(static_cast<int>(std::floor(px - m_reach)), static_cast<int>(std::floor(py - m_reach)),
                    static_cast<int>(std::ceil(px + m_reach)) + 1,
                    static_cast<int>(std::ceil(py + m_reach)) + 1);
    f0 = Rect::intersected(f0, near);
    const Rect f1 = Rect::intersected(f0, m_N);
    const Rect f2 = Rect::intersected(f0, m_Q);
    if (f2.isEmpty())
        return;
    if (!firstPass(f1))
        return;
    secondPass(f2);
}

template <class T> bool ScalePainter<T>::firstPass(const Rect& area) {
    const ReptileSkinNoise& n = m_noise;
    const PixelFormat& inf = m_input.format;
    const int cc = m_out.format.colourChannels;
    std::fill(std::begin(m_sum), std::end(m_sum), 0.0);
    m_colourCount = 0;
    m_maskHits = 0;
    for (int y = area.top; y < area.bottom; ++y)
        for (int x = area.left; x < area.right; ++x) {
            const IntPoint at = lookup(x, y);
            const double l[2] = {
                m_cx0 + m_cos * (x - m_cx0) - m_sin * (y - m_cy0) - n.displacementX->valueAt(at) - m_xc,
                m_cy0 + m_sin * (x - m_cx0) + m_cos * (y - m_cy0) - n.displacementY->valueAt(at) - m_yc};
            double m = m_template ? sampleBilinear(*m_template, l) : templateSample(l);
            double t;
            if (m_lattice.overlapping) {
                t = std::clamp(m / m_I * m_lattice.radius * 0.5, 0.0, 1.0);
            } else {
                t = m_lattice.hexCoverage(l[0], l[1]);
                double e = n.edgeBumps->valueAt(at);
                if (e < 0.25)
                    e = 0.0;
                m = std::max(e, m);
            }
            const double h = m + n.surface->valueAt(at);
            const bool selected =
                t > 0.0 && m_mask->bounds().contains(at) && m_mask->at(at.x, at.y) > kSelected;
            if (m_drawOutside && selected)
                ++m_maskHits;
            if (m_fromImage && selected && m_input.bounds().contains(at)) {
                const T* p = m_input.pixelPtr(at.x, at.y);
                const double weight = inf.hasAlpha ? double(p[inf.alphaIndex()]) / kFull : 1.0;
                if (weight > 0.0) {
                    ++m_colourCount;
                    for (int c = 0; c < cc; ++c)
                        m_sum[c] += double(p[inf.colourStart() + c]) / kFull;
                }
            }
            if (m_N.contains(IntPoint{x, y})) {
                m_heights->at(x, y) = h;
                m_coverage->at(x, y) = t;
            }
        }
    if (m_drawOutside && m_maskHits == 0)
        return false;
    if (m_fromImage) {
        if (m_colourCount == 0)
            return false;
        m_average.setOpaque();
        for (int c = 0; c < cc; ++c) {
            const double v = m_sum[c] / m_colourCount;
            m_average.colorSamples()[c] = toSampleValue<T>(v);
        }
        edgeFrom(m_average, m_B);
    } else {
        m_A = m_solid;
        edgeFrom(m_A, m_B);
    }
    return true;
}

template <class T> void ScalePainter<T>::edgeFrom(const Pixel<T>& scale, Pixel<T>& edge) const {
    edge = scale;
    for (int c = 0; c < edge.format.colourChannels; ++c) {
        const double v = std::clamp(double(scale.colorSamples()[c]) / kFull * m_edgeMul, 0.0, 1.0);
        edge.colorSamples()[c] = toSampleValue<T>(v);
    }
    edge.setOpaque();
}

template <class T> void ScalePainter<T>::secondPass(const Rect& area) {
    const SingleChannelImage<double>& h = *m_heights;
    const PixelFormat& of = m_out.format;
    for (int y = area.top; y < area.bottom; ++y)
        for (int x = area.left; x < area.right; ++x) {
            const double t = m_coverage->valueAt(IntPoint{x, y});
            if (!(t > 0.0))
                continue;
            const double gx = 0.2 * (h.valueAt(IntPoint{x + 1, y}) - h.valueAt(IntPoint{x - 1, y}));
            const double gy = 0.2 * (h.valueAt(IntPoint{x, y + 1}) - h.valueAt(IntPoint{x, y - 1}));
            const double q = gx * gx + gy * gy;
            const double hn = std::clamp(h.valueAt(IntPoint{x, y}) / m_I, 0.0, 1.0);
            if (m_fromImage) {
                m_inputPixel.attach(const_cast<T*>(m_input.pixelPtr(x, y)));
                const double w = m_lattice.overlapping ? 1.0 : smoothStep(0.0, 0.5, hn);
                mixPixels(w, m_inputPixel, m_average, m_A);
                m_inputPixel.attach(nullptr);
                m_A.setOpaque();
                edgeFrom(m_A, m_B);
            }
            mixPixels(hn, m_B, m_A, m_mixed);
            m_mixed.toDouble(m_colour);
            applyDiffuseShadow(m_colour, m_shadow, 1.0 + 0.75 * m_boost * (1.0 - hn), gx, gy, &q, m_light,
                               1.0);
            addThresholdHighlight(m_colour, m_highlight, gx, gy, q, m_light, 0.5, 1.0);
            for (int c = 0; c < of.totalChannels; ++c)
                m_shaded.samples[c] =
                    static_cast<T>(static_cast<int>(std::clamp(m_colour.samples[c], 0.0, 1.0) * kFull));
            double weight = t;
            if (!m_drawOutside) {
                const IntPoint at{x, y};
                weight = m_mask->bounds().contains(at) ? t * m_mask->at(x, y) / kFull : 0.0;
            }
            Pixel<T> o(of);
            o.attach(m_out.pixelPtr(x, y));
            mixPixels(weight, o, m_shaded, o);
        }
}

} // namespace

template <class T> void ReptileSkinRenderStageTask<T>::run() {
    const RenderContext<T>& cx = this->renderContext();
    const ReptileSkinNoise* noise = this->template findRenderSlot<ReptileSkinNoise>();
    if (!noise || !noise->surface || !cx.input)
        return;
    ScalePainter<T> painter(settings(), cx, *noise, *this->outputView);
    painter.paint(this->sinkPointer());
}

template class ReptileSkinSetupRenderStageTask<uchar>;
template class ReptileSkinSetupRenderStageTask<ushort>;
template class ReptileSkinRenderStageTask<uchar>;
template class ReptileSkinRenderStageTask<ushort>;

} // namespace lustrane
