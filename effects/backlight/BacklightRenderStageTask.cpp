#include "effects/backlight/BacklightRenderStageTask.h"

#include "effects/backlight/BacklightGlowRow.h"
#include "effects/backlight/BacklightLight.h"
#include "effects/frame/EffectMath.h"
#include "effects/frame/SettingsRenderStage.h"
#include "filter/values/ColorGradient.h"
#include "filter/values/ColorGradientEvaluator.h"
#include "image/PixelOperations.h"
#include "image/blur/RecursiveGaussianBlur.h"

#include <algorithm>
#include <cmath>

namespace lustrane {

namespace {

constexpr std::int64_t kOne = 65536;

// The sample position, in 16.16, that a slice maps image position p (whole
// pixels) to: about the slice's centre by its inverse scale, back onto the
// shape's centre.
inline std::int64_t slicePosition(std::int64_t p, std::int64_t centre, std::int64_t inverseScale,
                                  std::int64_t shapeCentre) {
    return ((p * kOne - centre) * inverseScale >> 16) + shapeCentre;
}

// The first x in [low, high] whose position reaches target (high when none);
// positions grow with x.
std::int32_t firstReaching(std::int64_t target, std::int64_t centre, std::int64_t inverseScale,
                           std::int64_t shapeCentre, std::int32_t low, std::int32_t high) {
    const double guess =
        (double(target - shapeCentre) * double(kOne) / double(inverseScale) + double(centre)) / double(kOne);
    std::int32_t x =
        static_cast<std::int32_t>(std::min(std::max(std::floor(guess), double(low)), double(high)));
    while (x > low && slicePosition(x - 1, centre, inverseScale, shapeCentre) >= target)
        --x;
    while (x < high && slicePosition(x, centre, inverseScale, shapeCentre) < target)
        ++x;
    return x;
}

// The 8-bit glow over the output: the glow rounded to 8 bits, then the over
// rule of compositeOver8.
void compositeGlowRow(Image<uchar>& out, std::int32_t y, const Rect& glowRect, const BacklightGlowRow& glow,
                      std::int32_t from, std::int32_t to) {
    const int nc = out.format.colourChannels;
    const bool hasAlpha = out.format.hasAlpha;
    const int oc = out.format.colourStart();
    const int oa = out.format.alphaIndex();
    const std::uint32_t* alpha = glow.alphaPlane();
    uchar* o = out.pixelPtr(glowRect.left + from, y);
    if (nc == 3 && !hasAlpha && oc == 0 && out.pixelStride == 3) {
        const std::int32_t done = glow.compositeOverRgb8(o, from, to);
        o += 3 * (done - from);
        from = done;
    }
    for (std::int32_t k = from; k < to; ++k, o += out.pixelStride) {
        const int a = static_cast<int>((alpha[k] * 255 + 16384) >> 15);
        if (a == 0)
            continue;
        uchar* c = o + oc;
        const auto sample = [&](int j) {
            return static_cast<int>((glow.colourPlane(j)[k] * 255 + 16384) >> 15);
        };
        if (a == 255) {
            for (int j = 0; j < nc; ++j)
                c[j] = static_cast<uchar>(sample(j));
            if (hasAlpha)
                o[oa] = 255;
        } else if (hasAlpha) {
            const OverEntry e = compositeOverRow(a)[o[oa]];
            const int w = e.weight;
            const int total = e.alpha;
            for (int j = 0; j < nc; ++j)
                c[j] = static_cast<uchar>((w * c[j] + sample(j) * a) / total);
            o[oa] = static_cast<uchar>(total);
        } else {
            for (int j = 0; j < nc; ++j)
                c[j] = static_cast<uchar>(c[j] + (sample(j) - c[j]) * a / 255);
        }
    }
}

void compositeGlowRow(Image<ushort>& out, std::int32_t y, const Rect& glowRect, const BacklightGlowRow& glow,
                      std::int32_t from, std::int32_t to) {
    const int nc = out.format.colourChannels;
    const bool hasAlpha = out.format.hasAlpha;
    const int oc = out.format.colourStart();
    const int oa = out.format.alphaIndex();
    const std::uint32_t* alpha = glow.alphaPlane();
    ushort* o = out.pixelPtr(glowRect.left + from, y);
    for (std::int32_t k = from; k < to; ++k, o += out.pixelStride) {
        const int ta = static_cast<int>(alpha[k]);
        ushort* c = o + oc;
        if (!hasAlpha) {
            if (ta == 0)
                continue;
            for (int j = 0; j < nc; ++j)
                c[j] = static_cast<ushort>(c[j] +
                                           (static_cast<int>(glow.colourPlane(j)[k]) - c[j]) * ta / 32768);
            continue;
        }
        const int ba = o[oa];
        const int da = ba * (32768 - ta) / 32768;
        const int sum = ta + da;
        if (sum > 0)
            for (int j = 0; j < nc; ++j)
                c[j] = static_cast<ushort>(
                    (std::int64_t(c[j]) * da + std::int64_t(glow.colourPlane(j)[k]) * ta) / sum);
        o[oa] = static_cast<ushort>(sum);
    }
}

// One slice of the projection, fixed point 16.16 where the loop samples.
struct Slice {
    std::uint32_t colour[Pixel<ushort>::kMaxSamples];
    std::uint32_t alpha;
    std::int64_t inverseScale;
    std::int64_t centreX;
    std::int64_t centreY;
};

// The glow of the light's slices over glowRect, one row at a time: slice 0
// is the light itself, slice i lies i / (n − 1) of the way to the last slice,
// magnified about the shape's centre and moved by that share of the offset,
// and the outer slices lie over the inner ones.
class GlowProjection {
public:
    GlowProjection(const BacklightLight& light, const Rect& glowRect, const PixelFormat& outputFormat);

    // The glow of row y; pixels outside [touchedLeft(), touchedRight()) have alpha 0.
    void project(std::int32_t y);
    const BacklightGlowRow& glow() const { return m_glow; }
    std::int32_t touchedLeft() const { return m_touchedLeft; }
    std::int32_t touchedRight() const { return m_touchedRight; }

private:
    void makeSlices(const PixelFormat& outputFormat);
    void findOpenColumns();
    int skippedAlong(std::int32_t y) const;
    void lightFirstSlice(std::int32_t y);
    void compositeSlice(int i, std::int32_t y, int along);

    const BacklightLight& m_light;
    const BacklightSettings& m_b;
    const Rect m_glowRect;
    const std::int32_t m_width;
    int m_n = 2;
    std::int64_t m_c16x = 0;
    std::int64_t m_c16y = 0;
    std::vector<Slice> m_slices;
    // Per slice, the columns where it is not skipped (continuous mode).
    std::vector<BacklightLight::Run> m_open;
    BacklightGlowRow m_glow;
    std::int32_t m_touchedLeft = 0;
    std::int32_t m_touchedRight = 0;
};

GlowProjection::GlowProjection(const BacklightLight& light, const Rect& glowRect,
                               const PixelFormat& outputFormat)
    : m_light(light), m_b(light.settings()), m_glowRect(glowRect), m_width(glowRect.width()) {
    const double J = m_b.sliceCount;
    m_n = std::max(2, std::isfinite(J) && J < 1e6 ? static_cast<int>(std::ceil(J)) : 2);
    makeSlices(outputFormat);
    findOpenColumns();
    m_glow.reset(m_width, outputFormat.colourChannels);
}

void GlowProjection::makeSlices(const PixelFormat& outputFormat) {
    const BacklightSettings& b = m_b;
    const Rect& E = b.shape;
    const int n = m_n;
    const double m = 1.0 / (n - 1);
    const double u = b.expand;
    const double cx = (E.right - E.left - 1) * 0.5 + E.left;
    const double cy = (E.bottom - E.top - 1) * 0.5 + E.top;
    m_c16x = static_cast<std::int64_t>(std::floor(65536.0 * cx + 0.5));
    m_c16y = static_cast<std::int64_t>(std::floor(65536.0 * cy + 0.5));

    // The glow has the output's colour layout plus alpha.
    PixelFormat gf = outputFormat;
    gf.hasAlpha = true;
    gf = gf.normalized();
    ColorGradientRecord record;
    record.fromString(b.gradient);
    ColorGradient gradient;
    gradient.fromRecord(record);
    ColorGradientEvaluator evaluator(gf);
    evaluator.assign(gradient);

    const int nc = outputFormat.colourChannels;
    m_slices.resize(static_cast<std::size_t>(n));
    Pixel<ushort> colour(gf);
    for (int i = 0; i < n; ++i) {
        const double t = i * m;
        const std::int64_t location = (std::int64_t(i) << 32) / (std::int64_t(n - 1) * 65536);
        evaluator.pixel16(static_cast<std::int32_t>(location), colour);
        Slice& s = m_slices[static_cast<std::size_t>(i)];
        for (int c = 0; c < nc; ++c)
            s.colour[c] = colour.colorSamples()[c];
        s.alpha = *colour.alphaSample();
        s.inverseScale = static_cast<std::int64_t>(std::floor((1.0 / (u * t + 1.0)) * 65536.0 + 0.5));
        s.centreX = static_cast<std::int64_t>(std::floor((t * b.offset.x + cx) * 65536.0 + 0.5));
        s.centreY = static_cast<std::int64_t>(std::floor((t * b.offset.y + cy) * 65536.0 + 0.5));
    }
}

// In continuous mode pixels beyond the shape's rectangle both across and
// along skip the inner slices, which cannot reach them. Across the row the
// skip falls towards the shape and is 0 over it, so the pixels where slice
// i is not skipped for its column form one range [open[i].left, open[i].right).
void GlowProjection::findOpenColumns() {
    const BacklightSettings& b = m_b;
    const Rect& E = b.shape;
    const Rect& X = b.lastSlice;
    const double J = b.sliceCount;
    const std::int32_t width = m_width;
    m_open.assign(static_cast<std::size_t>(m_n), BacklightLight::Run{0, width});
    if (!b.continuous)
        return;
    std::vector<int> across(static_cast<std::size_t>(width), 0);
    for (std::int32_t x = m_glowRect.left; x < m_glowRect.right; ++x) {
        int h = 0;
        if (X.left < E.left && x < E.left)
            h = ceilToInt((E.left - x) * J / (E.left - X.left)) - 2;
        if (E.right < X.right && x > E.right)
            h = ceilToInt((x - E.right) * J / (X.right - E.right)) - 2;
        across[static_cast<std::size_t>(x - m_glowRect.left)] = h;
    }
    for (int i = 0; i < m_n; ++i) {
        std::int32_t left = 0, right = width;
        while (left < right && across[static_cast<std::size_t>(left)] > i)
            ++left;
        while (right > left && across[static_cast<std::size_t>(right - 1)] > i)
            --right;
        m_open[static_cast<std::size_t>(i)] = BacklightLight::Run{left, right};
    }
}

// How many inner slices row y skips over the columns that skip them too.
int GlowProjection::skippedAlong(std::int32_t y) const {
    const BacklightSettings& b = m_b;
    if (!b.continuous)
        return 0;
    const Rect& E = b.shape;
    const Rect& X = b.lastSlice;
    const double J = b.sliceCount;
    int along = 0;
    if (X.top < E.top && y < E.top)
        along = ceilToInt((E.top - y) * J / (E.top - X.top)) - 2;
    if (E.bottom < X.bottom && y > E.bottom)
        along = ceilToInt((y - E.bottom) * J / (X.bottom - E.bottom)) - 2;
    return along;
}

void GlowProjection::project(std::int32_t y) {
    const int along = skippedAlong(y);
    lightFirstSlice(y);
    for (int i = 0; i < m_n; ++i)
        compositeSlice(i, y, along);
}

// Slice 0's colour, its alpha weighted by the light under the pixel. Pixels
// outside [touchedLeft, touchedRight) keep alpha 0, and a colour under alpha
// 0 never shows nor mixes.
void GlowProjection::lightFirstSlice(std::int32_t y) {
    std::uint32_t* glowAlpha = m_glow.alphaPlane();
    if (m_touchedLeft < m_touchedRight)
        std::fill(glowAlpha + m_touchedLeft, glowAlpha + m_touchedRight, 0u);
    m_touchedLeft = m_width;
    m_touchedRight = 0;
    const Rect& L = m_b.lightRect;
    if (y < L.top || y >= L.bottom)
        return;
    const std::int32_t from = std::max(L.left, m_glowRect.left), to = std::min(L.right, m_glowRect.right);
    if (from >= to)
        return;
    const Slice& s0 = m_slices.front();
    m_touchedLeft = from - m_glowRect.left;
    m_touchedRight = to - m_glowRect.left;
    m_glow.fillColour(s0.colour, m_touchedLeft, m_touchedRight);
    const SingleChannelImage<ushort>& padded = m_light.padded();
    const ushort* lrow = padded.rowPtr(y) - padded.bounds().left;
    for (std::int32_t x = from; x < to; ++x)
        glowAlpha[x - m_glowRect.left] = std::min<std::uint32_t>(32768, lrow[x] * s0.alpha >> 15);
}

// Slice i over row y, run by run of the light row it samples.
void GlowProjection::compositeSlice(int i, std::int32_t y, int along) {
    const Slice& s = m_slices[static_cast<std::size_t>(i)];
    // A slice without opacity composites nothing.
    if (s.alpha == 0)
        return;
    const Rect& L = m_b.lightRect;
    const Rect& glowRect = m_glowRect;
    const std::int64_t sy = slicePosition(y, s.centreY, s.inverseScale, m_c16y);
    const std::int64_t iy64 = sy >> 16;
    if (iy64 < L.top - 1 || iy64 > L.bottom - 1)
        return;
    const std::int32_t iy = static_cast<std::int32_t>(iy64);
    std::int32_t runCount = 0;
    const BacklightLight::Run* runs = m_light.runs(iy, runCount);
    if (runCount == 0)
        return;
    // A row that skips slice i skips it only over the columns that do too.
    const BacklightLight::Run reachable =
        i < along ? m_open[static_cast<std::size_t>(i)] : BacklightLight::Run{0, m_width};
    if (reachable.left >= reachable.right)
        return;
    const SingleChannelImage<ushort>& padded = m_light.padded();
    const std::int32_t paddedLeft = L.left - 1;
    BacklightGlowRow::Span span;
    span.fy = static_cast<std::uint32_t>(sy - iy64 * kOne);
    span.alpha = s.alpha;
    span.colour = s.colour;
    span.step = static_cast<std::uint32_t>(s.inverseScale);
    const ushort* r0 = padded.rowPtr(iy);
    const ushort* r1 = padded.rowPtr(iy + 1);
    const std::int32_t lowX = glowRect.left + reachable.left, highX = glowRect.left + reachable.right;
    for (std::int32_t r = 0; r < runCount; ++r) {
        // Positions whose four neighbours include a column of the run.
        std::int32_t x0 = firstReaching(std::int64_t(runs[r].left - 1) * kOne, s.centreX, s.inverseScale,
                                        m_c16x, glowRect.left, glowRect.right);
        std::int32_t x1 = firstReaching(std::int64_t(runs[r].right) * kOne, s.centreX, s.inverseScale, m_c16x,
                                        x0, glowRect.right);
        x0 = std::max(x0, lowX);
        x1 = std::min(x1, highX);
        // In pieces short enough for 32-bit positions relative to each piece's first column.
        while (x0 < x1) {
            const std::int32_t count = std::min<std::int32_t>(x1 - x0, 16384);
            const std::int64_t sx = slicePosition(x0, s.centreX, s.inverseScale, m_c16x);
            const std::int32_t column = static_cast<std::int32_t>(sx >> 16);
            span.upper = r0 + (column - paddedLeft);
            span.lower = r1 + (column - paddedLeft);
            span.readable = padded.bounds().right - column;
            span.position = static_cast<std::uint32_t>(sx - std::int64_t(column) * kOne);
            span.first = x0 - glowRect.left;
            span.count = count;
            m_glow.composite(span);
            m_touchedLeft = std::min(m_touchedLeft, span.first);
            m_touchedRight = std::max(m_touchedRight, span.first + count);
            x0 += count;
        }
    }
}

} // namespace

template <class T> void BacklightRenderStageTask<T>::run() {
    const RenderContext<T>& cx = this->renderContext();
    Image<T>& out = *this->outputView;
    // The light stage built the render's light; a task run on its own builds it here.
    const BacklightRenderLight* made = this->template findRenderSlot<BacklightRenderLight>();
    std::unique_ptr<BacklightLight> own;
    if (!made || !made->light || !made->light->isBuilt()) {
        own = std::make_unique<BacklightLight>(&recursiveGaussianBlur16);
        own->build(cx, nullptr);
    }
    const BacklightLight& light = own ? *own : *made->light;
    const BacklightSettings& settings = renderSettings<BacklightSettings>(cx);

    if (cx.input)
        out.copyOverlapFrom(*cx.input);
    const Rect glowRect = Rect::intersected(settings.reach, out.bounds());
    // Without opacity every glow pixel has alpha 0 and the copy is the result.
    if (glowRect.isEmpty() || settings.opacity16 == 0) {
        this->reportProgress(1.0);
        return;
    }
    ProgressRange progress;
    progress.set(this->sinkPointer(), 0.0, 1.0);
    projectLight(light, glowRect, progress);
}

template <class T>
void BacklightRenderStageTask<T>::projectLight(const BacklightLight& light, const Rect& glowRect,
                                               ProgressRange& progress) {
    Image<T>& out = *this->outputView;
    GlowProjection projection(light, glowRect, out.format);
    for (std::int32_t y = glowRect.top; y < glowRect.bottom; ++y) {
        this->checkAbort();
        projection.project(y);
        if (projection.touchedLeft() < projection.touchedRight())
            compositeGlowRow(out, y, glowRect, projection.glow(), projection.touchedLeft(),
                             projection.touchedRight());
        progress.update(double(y - glowRect.top + 1) / glowRect.height());
    }
}

template class BacklightRenderStageTask<uchar>;
template class BacklightRenderStageTask<ushort>;

} // namespace lustrane
