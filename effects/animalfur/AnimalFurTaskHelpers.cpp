/*
 * Supplies the arithmetic the fur stages share: strand sizes and root density, how far strands and
 * the coat's blur reach, the seeded painting order, and sample-level colour work. The distances
 * build on each other: the strand reach feeds the coat margin, and furReach combines both into the
 * rectangles a stage reads and the places its roots may lie. Tasks working on different areas must
 * get the same answers for the same inputs, so the functions keep no state between calls.
 */
#include "effects/animalfur/AnimalFurTaskHelpers.h"

#include "effects/animalfur/AnimalFurFilter.h"
#include "filter/values/ColorConversion.h"
#include "image/RandomGenerator.h"
#include "renderkit/raster/PixelOver.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <utility>
#include <vector>

namespace lustrane {

namespace {

// 707.1067811865476 is the diagonal of a 500 × 500 image.
double sizeBase(double least, const Rect& basis, double scale) {
    // The differences come out negative, but squaring removes the sign. With least 32, a 2000 ×
    // 2000 basis has four times the reference diagonal, so scale 1 gives 32 × 2 = 64, while scale
    // 4 gives 16 and is raised to 32.
    const double w = double(basis.left) - basis.right;
    const double h = double(basis.top) - basis.bottom;
    const double d = std::sqrt(w * w + h * h);
    return std::max(least, least * std::sqrt(d / 707.1067811865476) / scale);
}

template <class T> void blend(double f, const Pixel<T>& p, const Pixel<T>& q, Pixel<T>& out) {
    constexpr double full = SampleTraits<T>::full;
    const int n = std::min(out.format.colourChannels, q.format.colourChannels);
    const T* a = p.colorSamples();
    const T* b = q.colorSamples();
    T* o = out.colorSamples();
    for (int i = 0; i < n; ++i) {
        // The cast drops the fraction, so adding 0.5 first rounds: 10 toward 20 by 0.25 is 12.5,
        // then 13. Clamping comes before the cast because an f outside 0..1 can leave the sample
        // range.
        const double v = a[i] + (double(b[i]) - a[i]) * f + 0.5;
        o[i] = static_cast<T>(std::clamp(v, 0.0, full));
    }
}

template <class T> void gray(Pixel<T>& pixel, int level) {
    const std::uint16_t rgb[4] = {std::uint16_t(level), std::uint16_t(level), std::uint16_t(level), 0};
    std::uint16_t converted[4] = {0, 0, 0, 0};
    convertColor(PixelFormat::kModeRGB, rgb, pixel.format.mode, converted);
    T* c = pixel.colorSamples();
    // Channels past the fourth keep their old samples, as the conversion buffer has only four
    // entries.
    const int n = std::min(pixel.format.colourChannels, 4);
    for (int i = 0; i < n; ++i)
        c[i] = static_cast<T>(converted[i]);
}

template <class T>
void applyPattern(const RenderContext<T>& context, Image<T>& target, const Image<T>& pattern,
                  const Rect& rect) {
    const Rect r = Rect::intersected(Rect::intersected(pattern.bounds(), target.bounds()), rect);
    if (r.isEmpty())
        return;
    const PixelFormat& tf = target.format;
    const PixelFormat& pf = pattern.format;
    const int n = std::min(tf.colourChannels, pf.colourChannels);
    const int tc = tf.colourStart(), pc = pf.colourStart(), pa = pf.alphaIndex();
    const bool colourOnly = context.transparencyIsMask;
    // Holds the pattern's colours at the target's channel positions, since the two formats may
    // start their colours at different samples. Its alpha goes to the compositing call separately,
    // and a pattern without alpha counts as opaque.
    T top[Pixel<T>::kMaxSamples] = {};
    for (int y = r.top; y < r.bottom; ++y) {
        context.checkAbort();
        const T* s = pattern.pixelPtr(r.left, y);
        T* d = target.pixelPtr(r.left, y);
        for (int x = r.left; x < r.right; ++x, s += pattern.pixelStride, d += target.pixelStride) {
            if (colourOnly) {
                for (int i = 0; i < n; ++i)
                    d[tc + i] = s[pc + i];
                continue;
            }
            for (int i = 0; i < n; ++i)
                top[tc + i] = s[pc + i];
            compositePixelOver(top, pf.hasAlpha ? std::int32_t(s[pa]) : SampleTraits<T>::full, d, tf);
        }
    }
}

// The spans within [lo, hi) that lie a whole number of periods from [a, b): where a root lies
// whose wrapped strand lands in [a, b). One span when [a, b) covers a period.
std::vector<std::pair<int, int>> wrappedSpans(int a, int b, int period, int lo, int hi) {
    // For [90, 110) with period 100 inside [0, 100), the shift starts at -100 and steps back to
    // -200, which yields nothing; -100 then gives [0, 10) and 0 gives [90, 100). The next shift
    // starts past hi and ends the loop.
    std::vector<std::pair<int, int>> spans;
    if (lo >= hi || a >= b)
        return spans;
    // A period far smaller than the bounds would give many spans: all of them is as good.
    if (std::int64_t(b) - a >= period || (std::int64_t(hi) - lo) / period > 8) {
        spans.emplace_back(lo, hi);
        return spans;
    }
    // The first shift k × period that brings [a, b) past lo.
    std::int64_t shift = (std::int64_t(lo) - b) / period * period;
    // The division truncates toward zero, so a negative difference can leave the shift one period
    // too high; without stepping back, the first span could be lost.
    while (b + shift > lo)
        shift -= period;
    for (; a + shift < hi; shift += period) {
        const int from = int(std::max<std::int64_t>(a + shift, lo));
        const int to = int(std::min<std::int64_t>(b + shift, hi));
        if (from >= to)
            continue;
        if (!spans.empty() && spans.back().second >= from)
            spans.back().second = to;
        else
            spans.emplace_back(from, to);
    }
    return spans;
}

// The rectangles of bounds that lie whole periods of tile from rect.
RectList wrappedCopies(const Rect& rect, const Rect& tile, const Rect& bounds) {
    RectList copies;
    if (tile.isEmpty()) {
        copies.push_back(rect.intersected(bounds));
        return copies;
    }
    // Spans along one axis do not overlap, so the rectangles made from every pairing are disjoint:
    // two column spans and two row spans give four.
    const auto columns = wrappedSpans(rect.left, rect.right, tile.width(), bounds.left, bounds.right);
    const auto rows = wrappedSpans(rect.top, rect.bottom, tile.height(), bounds.top, bounds.bottom);
    for (const auto& y : rows)
        for (const auto& x : columns)
            copies.emplace_back(x.first, y.first, x.second, y.second);
    return copies;
}

} // namespace

double furScale(double inverseScale) {
    return std::isfinite(inverseScale) && inverseScale > 0.0 ? inverseScale : 1.0;
}

int workingMargin(double hairLength, double strandWidth) {
    // Negative and NaN sizes count as 0. Length 10 and width 4 give max(41, 14) = 41; for short,
    // wide strands the second term wins, as with length 0.2 and width 8, where it is max(2, 7) =
    // 7.
    const double length = hairLength > 0.0 ? hairLength : 0.0;
    const double half = strandWidth > 0.0 ? strandWidth * 0.5 : 0.0;
    return std::max(static_cast<int>(std::ceil(length + 3.0 * length)) + 1,
                    static_cast<int>(std::ceil(length + 1.0 + half)) + 1);
}

std::optional<int> strandReachPixels(double hairLength, double strandWidth) {
    const double reach = hairLength + 1.0 + 0.5 * std::fabs(strandWidth);
    // Written as a negated comparison so that NaN is turned away along with large values, before
    // the cast to int. Length 20 and width 3.2 give 22.6, rounded up to 23, plus 2 = 25.
    if (!(reach < 1e6))
        return std::nullopt;
    return static_cast<int>(std::ceil(reach)) + 2;
}

std::optional<int> coatMargin(double hairLength, double strandWidth) {
    const std::optional<int> reach = strandReachPixels(hairLength, strandWidth);
    if (!reach)
        return std::nullopt;
    // The blur margin decides for short hair: length 2 and width 4 give max(9, 7 + 24) = 31. At
    // length 20 the working margin decides, with max(81, 25 + 24) = 81.
    return std::max(workingMargin(hairLength, strandWidth), *reach + kCoatBlurMargin);
}

FurReach furReach(const Rect& area, const Rect& inputBounds, const Rect& shape, double hairLength,
                  double strandWidth, const Rect* wrapTile) {
    FurReach r;
    // A wrapping strand can come from a root anywhere in the input, so with wrapTile the working
    // rectangle stays whole, and so does the coat.
    r.working = inputBounds;
    if (!wrapTile)
        r.working = area.inflated(workingMargin(hairLength, strandWidth)).intersected(inputBounds);
    r.coat = r.working;
    const auto keep = [&](const Rect& rect) {
        if (!rect.isEmpty())
            r.roots.push_back(rect);
    };
    // Roots farther from area paint nothing there.
    const std::optional<int> pixels = strandReachPixels(hairLength, strandWidth);
    if (!pixels) {
        keep(r.working);
        return r;
    }
    const Rect near = area.inflated(*pixels);
    if (wrapTile) {
        for (const Rect& copy : wrappedCopies(near, *wrapTile, r.working))
            keep(copy);
        return r;
    }
    // The coat margin used below has a value here, since it is empty only when the strand reach
    // is. For width 4, length 2 gives min(7 + 128, 31) = 31, and length 50 gives min(55 + 128,
    // 201) = 183.
    keep(near.intersected(r.working));
    // The coat is not cut at the working rectangle: with short hair that would bring its blurred
    // edge, which a whole render does not have, to the roots.
    r.coat = area.inflated(std::min(*pixels + kCoatBlurReach, *coatMargin(hairLength, strandWidth)))
                 .intersected(inputBounds)
                 .intersected(shape.inflated(kCoatBlurReach));
    return r;
}

bool anyContains(const RectList& rects, const IntPoint& point) {
    for (const Rect& r : rects)
        if (r.contains(point))
            return true;
    return false;
}

PixelFormat coatFormat(const PixelFormat& format) {
    PixelFormat f = PixelFormat::make(format.mode, format.colourChannels, true);
    f.straightAlpha = 0;
    return f;
}

double strandWidthBase(const ParameterMap&, const Rect& basis, double scale) {
    return sizeBase(32.0, basis, scale);
}

double strandSoftnessBase(const ParameterMap&, const Rect& basis, double scale) {
    return sizeBase(14.0, basis, scale);
}

double strandRootProbability(const ParameterMap& parameters, const Rect& basis, double scale) {
    // Both bases grow by the same factor, never below 1, so their difference is at least 32 - 1.5
    // × 14 = 11 and the sign follows the length alone. Length 20 then gives 8 / (2 × 11), about
    // 0.36; lengths below about 7.3 can give more than 1.
    const double length = hairLengthPixels(parameters, basis, scale);
    return 8.0 /
           (length * 0.1 *
            (strandWidthBase(parameters, basis, scale) - 1.5 * strandSoftnessBase(parameters, basis, scale)));
}

void shuffleStrandRoots(StrandRootList& roots, int seed) {
    const std::vector<std::uint32_t> order = shuffledStrandOrder(roots.size(), seed);
    StrandRootList shuffled;
    shuffled.reserve(roots.size());
    for (const std::uint32_t i : order)
        shuffled.push_back(roots[i]);
    roots.swap(shuffled);
}

std::vector<std::uint32_t> shuffledStrandOrder(std::size_t count, int seed) {
    // Position i swaps with a draw below n, i in order. Swapping indices moves a few bytes in a
    // small array where swapping the roots themselves would move whole roots about a large one.
    RandomGenerator random(seed);
    const int n = static_cast<int>(count);
    std::vector<std::uint32_t> order(count);
    for (int i = 0; i < n; ++i)
        order[std::size_t(i)] = static_cast<std::uint32_t>(i);
    // Each draw covers all n positions, not just those still ahead, so narrowing the range would
    // change the order a seed produces. With three roots and draws 2, 2, 0 the list goes 2 1 0,
    // then 2 0 1, then 1 0 2. A count of 0 draws nothing.
    for (int i = 0; i < n; ++i)
        std::swap(order[std::size_t(i)], order[std::size_t(random.below(n))]);
    return order;
}

void blendToward(double f, const Pixel<uchar>& p, const Pixel<uchar>& q, Pixel<uchar>& out) {
    blend(f, p, q, out);
}
void blendToward(double f, const Pixel<ushort>& p, const Pixel<ushort>& q, Pixel<ushort>& out) {
    blend(f, p, q, out);
}

void setGray(Pixel<uchar>& pixel, int level) {
    gray(pixel, level);
}
void setGray(Pixel<ushort>& pixel, int level) {
    gray(pixel, level);
}

// These two plain functions are what the header's applyPatternImage chooses between by sample
// type, so the shared template can stay private to this source.
void applyPatternImage8(const RenderContext<uchar>& context, Image<uchar>& target,
                        const Image<uchar>& pattern, const Rect& rect) {
    applyPattern(context, target, pattern, rect);
}
void applyPatternImage16(const RenderContext<ushort>& context, Image<ushort>& target,
                         const Image<ushort>& pattern, const Rect& rect) {
    applyPattern(context, target, pattern, rect);
}

} // namespace lustrane
