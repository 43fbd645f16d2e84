#include "effects/reptileskin/ReptileSkinRenderStageTask.h"

#include "effects/frame/EffectMath.h"
#include "effects/frame/ImageSampling.h"
#include "effects/frame/PixelHelpers.h"
#include "effects/frame/SelectionMask.h"
#include "effects/frame/SettingsRenderStage.h"
#include "effects/reptileskin/ReptileSkinLattice.h"
#include "effects/reptileskin/ReptileSkinNoise.h"
#include "image/SampleTraits.h"
#include "image/math/StableMath.h"
#include "renderkit/fields/PointBins.h"
#include "renderkit/shading/LightSource.h"
#include "renderkit/shading/LightingHelpers.h"
#include "renderkit/shading/ShadingHelpers.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace lustrane {

template <class T> void ReptileSkinSetupRenderStageTask<T>::run() {
    const RenderContext<T>& cx = *this->context;
    ReptileSkinNoise& noise = this->template renderSlot<ReptileSkinNoise>();
    // The images cover the whole selection: later tiles find them made.
    if (noise.surface || !cx.parameters)
        return;
    const ReptileSkinSettings& s = renderSettings<ReptileSkinSettings>(cx);
    ReptileSkinLattice lattice;
    lattice.readShape(s);
    lattice.fitToRect(s, cx.inverseScale, s.latticeRect(cx.scaledMaskRect));
    const Rect g = reptileSkinNoiseRect(s, cx.scaledMaskRect, cx.scaledImageBounds);
    ReptileSkinNoise made;
    made.surface = std::make_unique<SingleChannelImage<float>>(g);
    made.displacementX = std::make_unique<SingleChannelImage<float>>(g);
    made.displacementY = std::make_unique<SingleChannelImage<float>>(g);
    fillReptileSkinNoise(made, s, cx.inverseScale, lattice,
                         TileSize{cx.maskRect.width(), cx.maskRect.height()},
                         abortTesterOrNever(cx.abortTester), this->sink.get());
    makeReptileSkinScaleTemplate(lattice, ReptileSkinScaleGeometry::of(s, lattice),
                                 static_cast<double>(cx.scaledMaskRect.width()) * cx.scaledMaskRect.height(),
                                 made.scale);
    noise = std::move(made);
}

namespace {

struct RealRect {
    double left, top, right, bottom;
};

// Bounds of r turned by angle about (cx, cy), as the pixels map into the lattice.
RealRect rotatedBox(const RealRect& r, double angle, double cx, double cy) {
    const double c = stableCos(angle), s = stableSin(angle);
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
          m_bump(noise.scale), m_light(s.lighting, out.format), m_solid(out.format), m_A(out.format),
          m_B(out.format), m_mixed(out.format), m_average(out.format), m_inputPixel(out.format),
          m_shaded(out.format), m_colour(out.format),
          m_highlight(PixelFormat::make(out.format.mode, out.format.colourChannels, true)),
          m_shadow(PixelFormat::make(out.format.mode, out.format.colourChannels, true)) {
        prepare();
    }

    void paint(ProgressUpdateSink* sink);

private:
    // What the cell being painted makes of one pixel of the heights' area.
    struct CellSample {
        double m, t, h;
    };
    // A pixel the cell covers, and its coverage.
    struct Covered {
        int index;
        IntPoint p;
        double t;
    };
    // A painted cell's heights area and centre: a later cell's pixel that reads a height beyond its
    // own area reads the last of these that wrote it.
    struct PaintedCell {
        Rect area;
        double xc, yc;
    };

    void prepare();
    // A cell to paint: its centre, the area its heights are written over and the output it covers.
    struct PlannedCell {
        double xc = 0.0, yc = 0.0;
        Rect heights, output;
    };
    PlannedCell planCell(int col, int row) const;
    void bindPixels(const Rect& bound);
    // The pixel p is pointOf(index).
    inline __attribute__((always_inline)) CellSample sampleAt(int index, IntPoint p, double xc,
                                                              double yc) const;
    inline __attribute__((always_inline)) double heightAt(int x, int y, const Rect& area) const;
    // heightAt where the cell being painted has not written the height.
    __attribute__((noinline)) double heightBeyond(int index, int x, int y, const Rect& area) const;
    bool firstPass(const Rect& area);
    void secondPass(const Rect& area);
    void edgeFrom(const Pixel<T>& scale, Pixel<T>& edge) const;
    IntPoint lookup(int x, int y) const {
        return m_s.seamless ? m_S.wrapPoint(IntPoint{x, y}) : IntPoint{x, y};
    }
    IntPoint pointOf(int index) const {
        const int w = m_bound.width();
        return IntPoint{m_bound.left + index % w, m_bound.top + index / w};
    }

    const ReptileSkinSettings& m_s;
    const RenderContext<T>& m_cx;
    const ReptileSkinNoise& m_noise;
    Image<T>& m_out;
    const Image<T>& m_input;
    std::shared_ptr<SingleChannelImage<T>> m_mask;
    Rect m_S;
    const ReptileSkinScaleTemplate& m_bump;
    ReptileSkinLattice m_lattice;
    LightSource<double> m_light;
    Pixel<T> m_solid, m_A, m_B, m_mixed, m_average, m_inputPixel, m_shaded;
    Pixel<double> m_colour, m_highlight, m_shadow;
    bool m_fromImage = false, m_drawOutside = false;
    double m_theta = 0.0, m_cos = 1.0, m_sin = 0.0, m_edgeMul = 1.0, m_boost = 0.0, m_I = 1.0;
    double m_cx0 = 0.0, m_cy0 = 0.0, m_Lx = 0.0, m_Ly = 0.0;
    double m_highlightFloor = 0.0;
    RealRect m_D1{}, m_D2{};
    Rect m_Q, m_N, m_T;
    Rect m_areas; // the bounds of every cell's heights area
    // The pixels bound to the lattice: all of m_areas where a scale reads all its pixels, else
    // only the output with its neighbours.
    Rect m_bound;
    // How far from a cell's centre its scale can show, in pixels.
    double m_reach = 0.0;
    // Per pixel of the heights' area: its point in the lattice before the cell's centre is taken
    // off, binned so that a cell finds the few pixels it can reach; their heights for the cell
    // that last wrote them, and that cell's number.
    PointBins m_points;
    double m_boxX = 0.0, m_boxY = 0.0;
    std::unique_ptr<double[]> m_heights; // read only where the cell being painted wrote them
    std::vector<int> m_writer;
    std::vector<PaintedCell> m_painted;
    std::vector<int> m_reached;
    std::vector<Covered> m_covered;
    // The cell being painted.
    double m_xc = 0.0, m_yc = 0.0;
    double m_sum[Pixel<T>::kMaxSamples] = {};
    int m_colourCount = 0, m_maskHits = 0;
};

template <class T> void ScalePainter<T>::prepare() {
    const ReptileSkinSettings& s = m_s;
    m_lattice.readShape(s);
    m_lattice.fitToRect(s, m_cx.inverseScale, s.latticeRect(m_S));
    const ReptileSkinScaleGeometry geometry = ReptileSkinScaleGeometry::of(s, m_lattice);
    m_theta = geometry.theta;
    m_cos = stableCos(m_theta);
    m_sin = stableSin(m_theta);
    s.fill.color(0).fillPixel(m_solid);
    m_solid.setOpaque();
    m_fromImage = s.fill.fillMode == LayerFillValue::kMode2;
    m_edgeMul = s.edgeMultiplier();
    m_drawOutside = s.drawOutside && !s.seamless;
    for (int k = 0; k < m_highlight.format.colourChannels && k < m_light.color.format.colourChannels; ++k)
        m_highlight.colorSamples()[k] = m_light.color.colorSamples()[k];
    m_boost = s.lightBoost * 0.5 * 0.01;
    m_highlightFloor = thresholdHighlightFloor(m_light, 0.5);
    m_I = geometry.height;
    m_cx0 = m_S.left + 0.5 * (m_S.right - m_S.left - 1);
    m_cy0 = m_S.top + 0.5 * (m_S.bottom - m_S.top - 1);
    m_Lx = geometry.reachX;
    m_Ly = geometry.reachY;
    const RealRect S{double(m_S.left), double(m_S.top), double(m_S.right), double(m_S.bottom)};
    m_D1 = rotatedBox(S, m_theta, (S.left + S.right) * 0.5, (S.top + S.bottom) * 0.5);
    m_D1 = {m_D1.left - m_Lx, m_D1.top - m_Ly, m_D1.right + m_Lx, m_D1.bottom + m_Ly};
    m_Q = m_drawOutside ? m_out.bounds() : Rect::intersected(m_S, m_out.bounds());
    const RealRect Q{double(m_Q.left), double(m_Q.top), double(m_Q.right), double(m_Q.bottom)};
    m_D2 = rotatedBox(Q, m_theta, m_cx0, m_cy0);
    m_D2 = {m_D2.left - m_Lx, m_D2.top - m_Ly, m_D2.right + m_Lx, m_D2.bottom + m_Ly};
    m_N = (s.seamless ? m_S : m_input.bounds()).inflated(1);
    m_T = m_bump.rect;
    const int bx = m_bump.extentX, by = m_bump.extentY;
    // A pixel shows the scale only where its coverage is above 0: within the bump (Snake) or the
    // hexagon (Lizard), moved by at most the distortion; beyond that it only needs no work.
    const double sx = m_lattice.overlapping ? bx + 1.0 : m_lattice.halfWidth + 1.0;
    const double sy = m_lattice.overlapping ? by + 1.0 : m_lattice.vertexY + 1.0;
    const double shift = 1.5 * s.distortion / 100.0 * m_lattice.featureSize + 1.0;
    m_reach = std::hypot(sx, sy) + shift * std::sqrt(2.0) + 2.0;
    // Beyond these offsets from a cell's centre a pixel has no coverage and no bump: the template
    // sample's four neighbours are all 0, and so is the hexagon's.
    m_boxX = bx + 1.0;
    m_boxY = by + 1.0;
    if (!m_lattice.overlapping) {
        m_boxX = std::max(m_boxX, m_lattice.halfWidth + 1.0);
        m_boxY = std::max(m_boxY, m_lattice.vertexY + 1.0);
    }
}

template <class T> void ScalePainter<T>::bindPixels(const Rect& bound) {
    const ReptileSkinNoise& n = m_noise;
    m_bound = bound;
    const std::size_t count = static_cast<std::size_t>(m_bound.width()) * m_bound.height();
    std::vector<double> u(count), v(count);
    std::size_t i = 0;
    for (int y = m_bound.top; y < m_bound.bottom; ++y)
        for (int x = m_bound.left; x < m_bound.right; ++x, ++i) {
            const IntPoint at = lookup(x, y);
            u[i] = m_cx0 + m_cos * (x - m_cx0) - m_sin * (y - m_cy0) - n.displacementX->valueAt(at);
            v[i] = m_cy0 + m_sin * (x - m_cx0) + m_cos * (y - m_cy0) - n.displacementY->valueAt(at);
        }
    m_points.build(std::move(u), std::move(v), m_boxX, m_boxY);
    m_heights.reset(new double[count]);
    m_writer.assign(count, -1);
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
    // The cells in the order they are painted, each column's starting where the last one's ends;
    // only the pixels some cell's heights area holds are bound.
    std::vector<PlannedCell> cells;
    std::vector<std::size_t> columnEnds;
    Rect areas, outputs;
    for (int col = colMax; col >= colMin; --col) {
        m_cx.checkAbort();
        for (int i = 0; i < rowCount; ++i) {
            const int j = i < half ? 2 * i + 1 : 2 * (i - half);
            if (j >= rowMin && j <= rowMax) {
                const PlannedCell c = planCell(col, j);
                if (!c.output.isEmpty()) {
                    cells.push_back(c);
                    areas = areas.isEmpty() ? c.heights : Rect::united(areas, c.heights);
                    outputs = outputs.isEmpty() ? c.output : Rect::united(outputs, c.output);
                }
            }
        }
        columnEnds.push_back(cells.size());
    }
    m_areas = areas;
    // A pixel the output does not hold is read only as a neighbour's height.
    bindPixels(m_s.readsWholeScales() ? areas : Rect::intersected(outputs.inflated(1), areas));
    std::size_t next = 0;
    for (std::size_t done = 0; done < columnEnds.size(); ++done) {
        if (sink)
            sink->update(colMax == colMin ? 0.0 : double(done) / (colMax - colMin));
        m_cx.checkAbort();
        for (; next < columnEnds[done]; ++next) {
            m_cx.checkAbort();
            const PlannedCell& c = cells[next];
            m_xc = c.xc;
            m_yc = c.yc;
            if (firstPass(c.heights))
                secondPass(c.output);
        }
    }
}

template <class T> typename ScalePainter<T>::PlannedCell ScalePainter<T>::planCell(int col, int j) const {
    PlannedCell c;
    c.xc = (col + 0.5 * (j % 2)) * m_lattice.spacingX + m_D1.left;
    c.yc = j * m_lattice.spacingY + m_D1.top;
    const double px = m_cx0 + m_cos * (c.xc - m_cx0) + m_sin * (c.yc - m_cy0);
    const double py = m_cy0 - m_sin * (c.xc - m_cx0) + m_cos * (c.yc - m_cy0);
    Rect f0 = m_T;
    f0.translate(IntPoint{static_cast<int>(std::floor(px + 0.5)), static_cast<int>(std::floor(py + 0.5))});
    f0.inflate(1);
    // Pixels beyond the scale's reach add nothing to its colour or its hits, and their heights
    // are read by no pixel the scale covers.
    const Rect near(static_cast<int>(std::floor(px - m_reach)), static_cast<int>(std::floor(py - m_reach)),
                    static_cast<int>(std::ceil(px + m_reach)) + 1,
                    static_cast<int>(std::ceil(py + m_reach)) + 1);
    f0 = Rect::intersected(f0, near);
    c.heights = Rect::intersected(f0, m_N);
    c.output = Rect::intersected(f0, m_Q);
    return c;
}

template <class T>
typename ScalePainter<T>::CellSample ScalePainter<T>::sampleAt(int index, IntPoint p, double xc,
                                                               double yc) const {
    const ReptileSkinNoise& n = m_noise;
    const IntPoint at = lookup(p.x, p.y);
    const double l[2] = {m_points.x(index) - xc, m_points.y(index) - yc};
    double m = m_bump.sample(l);
    double t;
    if (m_lattice.overlapping) {
        t = std::clamp(m / m_I * m_lattice.radius * 0.5, 0.0, 1.0);
    } else {
        t = m_lattice.hexCoverage(l[0], l[1]);
        double e = n.edgeBumps ? n.edgeBumps->valueAt(at) : 0.0;
        if (e < 0.25)
            e = 0.0;
        m = std::max(e, m);
    }
    return CellSample{m, t, m + n.surface->valueAt(at)};
}

// Inside the cell's own area the height is the cell's; beyond it, the last painted cell's whose
// area held the pixel, or 0 where none did.
template <class T> double ScalePainter<T>::heightAt(int x, int y, const Rect& area) const {
    // The bound pixels hold every pixel of the output and its neighbours.
    if (!m_areas.contains(IntPoint{x, y}) || !m_bound.contains(IntPoint{x, y}))
        return 0.0;
    const int index = (y - m_bound.top) * m_bound.width() + (x - m_bound.left);
    const int self = static_cast<int>(m_painted.size()) - 1;
    if (m_writer[static_cast<std::size_t>(index)] == self)
        return m_heights[static_cast<std::size_t>(index)];
    return heightBeyond(index, x, y, area);
}

template <class T> double ScalePainter<T>::heightBeyond(int index, int x, int y, const Rect& area) const {
    if (area.contains(IntPoint{x, y}))
        return sampleAt(index, IntPoint{x, y}, m_xc, m_yc).h;
    for (int k = static_cast<int>(m_painted.size()) - 2; k >= 0; --k) {
        const PaintedCell& c = m_painted[static_cast<std::size_t>(k)];
        if (c.area.contains(IntPoint{x, y}))
            return sampleAt(index, IntPoint{x, y}, c.xc, c.yc).h;
    }
    return 0.0;
}

template <class T> bool ScalePainter<T>::firstPass(const Rect& area) {
    const PixelFormat& inf = m_input.format;
    const int cc = m_out.format.colourChannels;
    std::fill(std::begin(m_sum), std::end(m_sum), 0.0);
    m_colourCount = 0;
    m_maskHits = 0;
    const int self = static_cast<int>(m_painted.size());
    m_painted.push_back(PaintedCell{area, m_xc, m_yc});
    m_reached.clear();
    m_covered.clear();
    m_points.pointsInBox(m_xc, m_yc, m_boxX, m_boxY, m_reached);
    // The colour is summed in the order of the pixels.
    if (m_fromImage)
        std::sort(m_reached.begin(), m_reached.end());
    for (const int index : m_reached) {
        const IntPoint p = pointOf(index);
        if (!area.contains(p))
            continue;
        const IntPoint at = lookup(p.x, p.y);
        const CellSample c = sampleAt(index, p, m_xc, m_yc);
        m_heights[static_cast<std::size_t>(index)] = c.h;
        m_writer[static_cast<std::size_t>(index)] = self;
        if (!(c.t > 0.0))
            continue;
        m_covered.push_back(Covered{index, p, c.t});
        const bool selected = m_mask->bounds().contains(at) && m_mask->at(at.x, at.y) > kSelected;
        if (m_drawOutside && selected)
            ++m_maskHits;
        if (m_fromImage && selected && m_input.bounds().contains(at)) {
            const T* px = m_input.pixelPtr(at.x, at.y);
            const double weight = inf.hasAlpha ? double(px[inf.alphaIndex()]) / kFull : 1.0;
            if (weight > 0.0) {
                ++m_colourCount;
                for (int k = 0; k < cc; ++k)
                    m_sum[k] += double(px[inf.colourStart() + k]) / kFull;
            }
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
    const PixelFormat& of = m_out.format;
    const Rect& own = m_painted.back().area;
    for (const Covered& c : m_covered) {
        const IntPoint p = c.p;
        if (!area.contains(p))
            continue;
        const int x = p.x, y = p.y;
        const double t = c.t;
        const double gx = 0.2 * (heightAt(x + 1, y, own) - heightAt(x - 1, y, own));
        const double gy = 0.2 * (heightAt(x, y + 1, own) - heightAt(x, y - 1, own));
        const double q = gx * gx + gy * gy;
        const double hn = std::clamp(m_heights[static_cast<std::size_t>(c.index)] / m_I, 0.0, 1.0);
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
        applyDiffuseShadow(m_colour, m_shadow, 1.0 + 0.75 * m_boost * (1.0 - hn), gx, gy, &q, m_light, 1.0);
        addThresholdHighlight(m_colour, m_highlight, gx, gy, q, m_light, 0.5, 1.0, m_highlightFloor);
        for (int k = 0; k < of.totalChannels; ++k)
            m_shaded.samples[k] =
                static_cast<T>(static_cast<int>(std::clamp(m_colour.samples[k], 0.0, 1.0) * kFull));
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
    ScalePainter<T> painter(renderSettings<ReptileSkinSettings>(cx), cx, *noise, *this->outputView);
    painter.paint(this->sinkPointer());
}

template class ReptileSkinSetupRenderStageTask<uchar>;
template class ReptileSkinSetupRenderStageTask<ushort>;
template class ReptileSkinRenderStageTask<uchar>;
template class ReptileSkinRenderStageTask<ushort>;

} // namespace lustrane
