#include "effects/backlight/BacklightRenderStageTask.h"

#include "effects/backlight/BacklightGlowRow.h"
#include "effects/backlight/BacklightLight.h"
#include "effects/backlight/BacklightRenderPipeline.h"
#include "effects/frame/EffectMath.h"
#include "filter/ColorGradient.h"
#include "filter/ColorGradientEvaluator.h"
#include "image/PixelOperations.h"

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

} // namespace

template <class T> void BacklightRenderStageTask<T>::run() {
    const RenderContext<T>& cx = this->renderContext();
    Image<T>& out = *this->outputView;
    const BacklightLight& light = static_cast<BacklightRenderStage<T>*>(this->stage)->light();
    const BacklightSettings& settings = light.settings();

    if (cx.input)
        out.copyOverlapFrom(*cx.input);
    const Rect glowRect = Rect::intersected(settings.reach, out.bounds());
    // Without opacity every glow pixel has alpha 0 and the copy is the result.
    if (glowRect.isEmpty() || settings.opacity16 == 0) {
        this->reportProgress(1.0);
        return;
    }
    ProgressRange progress;
    ProgressUpdateSink* sink = this->sinkPointer();
    progress.set(sink, 0.0, 1.0);
    m_colours = out.format.colourChannels;
    projectLight(light, glowRect, progress);
}

template <class T>
void BacklightRenderStageTask<T>::projectLight(const BacklightLight& light, const Rect& glowRect,
                                               ProgressRange& progress) {
    const BacklightSettings& b = light.settings();
    const Rect& E = b.shape;
    const Rect& X = b.lastSlice;
    const double J = b.sliceCount;
    const int n = std::max(2, std::isfinite(J) && J < 1e6 ? static_cast<int>(std::ceil(J)) : 2);
    const double m = 1.0 / (n - 1);
    const double u = b.expand;
    const double cx = (E.right - E.left - 1) * 0.5 + E.left;
    const double cy = (E.bottom - E.top - 1) * 0.5 + E.top;
    const std::int64_t c16x = static_cast<std::int64_t>(std::floor(65536.0 * cx + 0.5));
    const std::int64_t c16y = static_cast<std::int64_t>(std::floor(65536.0 * cy + 0.5));

    // The glow has the output's colour layout plus alpha.
    const PixelFormat& of = this->outputView->format;
    PixelFormat gf = of;
    gf.hasAlpha = true;
    gf = gf.normalized();
    ColorGradientRecord record;
    record.fromString(b.gradient);
    ColorGradient gradient;
    gradient.fromRecord(record);
    ColorGradientEvaluator evaluator(gf);
    evaluator.assign(gradient);

    const int nc = m_colours;
    std::vector<Slice> slices(static_cast<std::size_t>(n));
    Pixel<ushort> colour(gf);
    for (int i = 0; i < n; ++i) {
        const double t = i * m;
        const std::int64_t location = (std::int64_t(i) << 32) / (std::int64_t(n - 1) * 65536);
        evaluator.pixel16(static_cast<std::int32_t>(location), colour);
        Slice& s = slices[static_cast<std::size_t>(i)];
        for (int c = 0; c < nc; ++c)
            s.colour[c] = colour.colorSamples()[c];
        s.alpha = *colour.alphaSample();
        s.inverseScale = static_cast<std::int64_t>(std::floor((1.0 / (u * t + 1.0)) * 65536.0 + 0.5));
        s.centreX = static_cast<std::int64_t>(std::floor((t * b.offset.x + cx) * 65536.0 + 0.5));
        s.centreY = static_cast<std::int64_t>(std::floor((t * b.offset.y + cy) * 65536.0 + 0.5));
    }

    // In continuous mode pixels beyond the shape's rectangle both across and
    // along skip the inner slices, which cannot reach them. Across the row the
    // skip falls towards the shape and is 0 over it, so the pixels where slice
    // i is not skipped for its column form one range [open[i].left, open[i].right).
    const std::int32_t width = glowRect.width();
    std::vector<BacklightLight::Run> open(static_cast<std::size_t>(n), BacklightLight::Run{0, width});
    if (b.continuous) {
        std::vector<int> across(static_cast<std::size_t>(width), 0);
        for (std::int32_t x = glowRect.left; x < glowRect.right; ++x) {
            int h = 0;
            if (X.left < E.left && x < E.left)
                h = ceilToInt((E.left - x) * J / (E.left - X.left)) - 2;
            if (E.right < X.right && x > E.right)
                h = ceilToInt((x - E.right) * J / (X.right - E.right)) - 2;
            across[static_cast<std::size_t>(x - glowRect.left)] = h;
        }
        for (int i = 0; i < n; ++i) {
            std::int32_t left = 0, right = width;
            while (left < right && across[static_cast<std::size_t>(left)] > i)
                ++left;
            while (right > left && across[static_cast<std::size_t>(right - 1)] > i)
                --right;
            open[static_cast<std::size_t>(i)] = BacklightLight::Run{left, right};
        }
    }

    BacklightGlowRow glow;
    glow.reset(width, nc);
    std::uint32_t* glowAlpha = glow.alphaPlane();
    std::int32_t touchedLeft = 0, touchedRight = 0;
    const SingleChannelImage<ushort>& padded = light.padded();
    const Rect& L = b.lightRect;
    const Slice& s0 = slices.front();

    for (std::int32_t y = glowRect.top; y < glowRect.bottom; ++y) {
        this->checkAbort();
        int along = 0;
        if (b.continuous) {
            if (X.top < E.top && y < E.top)
                along = ceilToInt((E.top - y) * J / (E.top - X.top)) - 2;
            if (E.bottom < X.bottom && y > E.bottom)
                along = ceilToInt((y - E.bottom) * J / (X.bottom - E.bottom)) - 2;
        }

        // Slice 0's colour, its alpha weighted by the light under the pixel.
        // Pixels outside [touchedLeft, touchedRight) keep alpha 0, and a
        // colour under alpha 0 never shows nor mixes.
        if (touchedLeft < touchedRight)
            std::fill(glowAlpha + touchedLeft, glowAlpha + touchedRight, 0u);
        touchedLeft = width;
        touchedRight = 0;
        if (y >= L.top && y < L.bottom) {
            const std::int32_t from = std::max(L.left, glowRect.left), to = std::min(L.right, glowRect.right);
            if (from < to) {
                touchedLeft = from - glowRect.left;
                touchedRight = to - glowRect.left;
                glow.fillColour(s0.colour, touchedLeft, touchedRight);
                const ushort* lrow = padded.rowPtr(y) - padded.bounds().left;
                for (std::int32_t x = from; x < to; ++x)
                    glowAlpha[x - glowRect.left] = std::min<std::uint32_t>(32768, lrow[x] * s0.alpha >> 15);
            }
        }

        for (int i = 0; i < n; ++i) {
            const Slice& s = slices[static_cast<std::size_t>(i)];
            // A slice without opacity composites nothing.
            if (s.alpha == 0)
                continue;
            const std::int64_t sy = slicePosition(y, s.centreY, s.inverseScale, c16y);
            const std::int64_t iy64 = sy >> 16;
            if (iy64 < L.top - 1 || iy64 > L.bottom - 1)
                continue;
            const std::int32_t iy = static_cast<std::int32_t>(iy64);
            std::int32_t runCount = 0;
            const BacklightLight::Run* runs = light.runs(iy, runCount);
            if (runCount == 0)
                continue;
            // A row that skips slice i skips it only over the columns that do too.
            const BacklightLight::Run reachable =
                i < along ? open[static_cast<std::size_t>(i)] : BacklightLight::Run{0, width};
            if (reachable.left >= reachable.right)
                continue;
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
                std::int32_t x0 = firstReaching(std::int64_t(runs[r].left - 1) * kOne, s.centreX,
                                                s.inverseScale, c16x, glowRect.left, glowRect.right);
                std::int32_t x1 = firstReaching(std::int64_t(runs[r].right) * kOne, s.centreX, s.inverseScale,
                                                c16x, x0, glowRect.right);
                x0 = std::max(x0, lowX);
                x1 = std::min(x1, highX);
                // In pieces short enough for 32-bit positions relative to each piece's first column.
                while (x0 < x1) {
                    const std::int32_t count = std::min<std::int32_t>(x1 - x0, 16384);
                    const std::int64_t sx = slicePosition(x0, s.centreX, s.inverseScale, c16x);
                    const std::int32_t column = static_cast<std::int32_t>(sx >> 16);
                    span.upper = r0 + (column - paddedLeft);
                    span.lower = r1 + (column - paddedLeft);
                    span.readable = padded.bounds().right - column;
                    span.position = static_cast<std::uint32_t>(sx - std::int64_t(column) * kOne);
                    span.first = x0 - glowRect.left;
                    span.count = count;
                    glow.composite(span);
                    touchedLeft = std::min(touchedLeft, span.first);
                    touchedRight = std::max(touchedRight, span.first + count);
                    x0 += count;
                }
            }
        }
        if (touchedLeft < touchedRight)
            compositeGlowRow(*this->outputView, y, glowRect, glow, touchedLeft, touchedRight);
        progress.update(double(y - glowRect.top + 1) / glowRect.height());
    }
}

template class BacklightRenderStageTask<uchar>;
template class BacklightRenderStageTask<ushort>;

} // namespace lustrane
