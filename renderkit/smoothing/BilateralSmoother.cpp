/*
 * Smooths an image with a weighted mean over a square window, where a neighbour counts less the
 * farther away it lies and the more its guide sample differs from the centre's. A pass first
 * copies the source into a working copy widened by the window radius, with a grey guide beside it,
 * then runs one kernel over bands of the pass rectangle. The kernels read the working copy and
 * write the destination, so bands don't depend on each other's results. The passes also update the
 * smoother itself (window, radius, taps, alpha use, range table), and the range weight functions
 * read that state afterwards.
 */
#include "renderkit/smoothing/BilateralSmoother.h"

#include "image/ParallelParts.h"
#include "image/SampleTraits.h"
#include "image/math/StableMath.h"
#include "image/simd/CpuLevel.h"
#include "renderkit/progress/PartProgress.h"
#include "renderkit/progress/PassBands.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstring>

#include <immintrin.h>

namespace lustrane {

namespace {

// The position that reads the source for working position v: the source's own span maps to
// itself; beyond its start the edge repeats once (start - 1 reads start), beyond its end it does
// not (end reads end - 2).
std::int32_t mirrored(std::int32_t v, std::int32_t start, std::int32_t length) {
    // A span of one sample has no neighbour to reflect to; an empty one also yields start.
    if (length <= 1)
        return start;
    // The period is 2 × length - 1 because the first sample is doubled at the seam and the last is
    // not. With start 0 and length 5 the period is 9: v = -1 gives 8, then 0; v = -2 gives 7, then
    // 1; v = 5 stays 5, then gives 3. Positions many spans away fold back the same way.
    std::int32_t u = positiveModulo(v - start, 2 * length - 1);
    if (u >= length)
        u = 2 * length - 2 - u;
    return start + u;
}

template <class T> std::size_t tableSize() {
    // The table is indexed by the absolute difference of two guide samples, so it needs an entry
    // for 0 up to and including full.
    return std::size_t(SampleTraits<T>::full) + 1;
}

// Entry i is exp(-i² × rangeFactor), with i in raw sample units. For a rangeSigma of 10 the factor
// is 0.005, so a difference of 10 weighs exp(-0.5), about 0.61.
template <class T> void makeTable(BilateralSmoother& s) {
    auto table = std::make_shared<std::vector<double>>(tableSize<T>());
    for (std::size_t i = 0; i < table->size(); ++i)
        (*table)[i] = stableExp(-s.rangeFactor * double(i) * double(i));
    // The finished table replaces the earlier one instead of being written into it, so a holder of
    // the earlier table sees no change.
    s.rangeTable = std::move(table);
}

// The guide sample of a working-copy pixel: the grey sample itself, else the truncated mean of
// the colour samples.
template <class T> T guideOf(const T* pixel, const PixelFormat& f) {
    const T* colour = pixel + f.colourStart();
    if (f.mode == PixelFormat::kModeGray)
        return colour[0];
    // The cast at the end truncates: 8-bit samples 10, 20 and 31 have the mean 20.33 and give 20.
    // The clamp keeps the result between 0 and full, which the range table's index relies on.
    constexpr double kFull = SampleTraits<T>::full;
    double s = 0.0;
    for (int c = 0; c < f.colourChannels; ++c)
        s += colour[c] / kFull;
    const double m = std::min(std::max(s / f.colourChannels, 0.0), 1.0);
    return static_cast<T>(m * kFull);
}

// The window's taps as offsets (row by row from (-r, -r)) into the working copy and the guide.
struct TapOffsets {
    std::vector<std::ptrdiff_t> work;
    std::vector<std::ptrdiff_t> guide;
};

// Strides are constant within an image, so one list of offsets serves any centre whose window lies
// inside both images. The guide has one sample per pixel, hence the plain i. The tap order, rows
// outside and columns inside, has to match that of the spatial weights, since all three are read
// with the same index.
template <class T>
TapOffsets tapOffsets(int radius, const Image<T>& work, const SingleChannelImage<T>& guide) {
    TapOffsets o;
    for (int j = -radius; j <= radius; ++j)
        for (int i = -radius; i <= radius; ++i) {
            o.work.push_back(std::ptrdiff_t(j) * work.rowStride + std::ptrdiff_t(i) * work.pixelStride);
            o.guide.push_back(std::ptrdiff_t(j) * guide.rowStride + i);
        }
    return o;
}

// Writes window × window range weights, row by row, without the spatial part and not normalised.
// The range table must already exist for this sample depth, and window must equal 2 × radius + 1
// to be centred on (x, y). Coordinates are not mirrored here, so the whole window has to lie
// inside the guide, and inside alphaSource when useAlpha is set.
template <class T>
void rangeWeightsImpl(const BilateralSmoother& s, double* weights, const SingleChannelImage<T>& guide,
                      const Image<T>& alphaSource, std::int32_t x, std::int32_t y) {
    const double* table = s.rangeTable->data();
    const int c = guide.at(x, y);
    const int alpha = alphaSource.format.alphaIndex();
    int t = 0;
    for (int j = 0; j < s.window; ++j)
        for (int i = 0; i < s.window; ++i, ++t) {
            const std::int32_t nx = x + i - s.radius;
            const std::int32_t ny = y + j - s.radius;
            const int d = int(guide.at(nx, ny)) - c;
            weights[t] = table[d < 0 ? -d : d];
            // A fully transparent neighbour has no meaningful colour, so it gets no weight;
            // partial transparency does not reduce the weight.
            if (s.useAlpha && alphaSource.pixelPtr(nx, ny)[alpha] == 0)
                weights[t] = 0.0;
        }
}

// What the kernels need of one pass, shared by its bands. It holds references and pointers into
// smoothImpl's locals and the smoother, so it must not outlive the pass.
template <class T> struct PassContext {
    const Image<T>& work;
    const SingleChannelImage<T>& guide;
    Image<T>& destination;
    const double* spatial;
    const double* table;
    const std::ptrdiff_t* workOffsets;
    const std::ptrdiff_t* guideOffsets;
    int taps;
    const SingleChannelImage<uchar>* keep;
    int colourStart;
    int colours;
    int alpha;
};

// The guide samples of four neighbouring pixels.
template <class T> __attribute__((target("avx2"))) inline __m128i fourGuides(const T* g) {
    // Both branches read exactly four samples, 4 or 8 bytes, and need no alignment, so a group
    // ending at the edge of the guide reads nothing beyond it. The samples are widened without
    // sign, so differences can be taken as 32-bit integers.
    if constexpr (sizeof(T) == 1) {
        std::int32_t v;
        std::memcpy(&v, g, sizeof v);
        return _mm_cvtepu8_epi32(_mm_cvtsi32_si128(v));
    } else {
        return _mm_cvtepu16_epi32(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(g)));
    }
}

// Four neighbouring pixels of a row, none of them passed over, each in its own lane: the same
// products and sums in the same order as smoothPixel's (no fused multiply-add), so the same bits.
template <class T, bool UseAlpha, int Colours>
__attribute__((target("avx2"))) void smoothFour(const PassContext<T>& p, const T* centre, const T* gc, T* out,
                                                double* combined, int destinationAlpha) {
    const std::ptrdiff_t ps = p.work.pixelStride;
    const __m128i c = fourGuides(gc);
    // Set sign bits make the gather load all four lanes from the table; its scale of 8 is the size
    // of a double.
    const __m256d every = _mm256_castsi256_pd(_mm256_set1_epi64x(-1));
    __m256d total = _mm256_setzero_pd();
    for (int t = 0; t < p.taps; ++t) {
        const __m128i d = _mm_abs_epi32(_mm_sub_epi32(fourGuides(gc + p.guideOffsets[t]), c));
        const __m256d range = _mm256_mask_i32gather_pd(_mm256_setzero_pd(), p.table, d, every, 8);
        __m256d w = _mm256_mul_pd(_mm256_set1_pd(p.spatial[t]), range);
        if constexpr (UseAlpha) {
            const T* a = centre + p.workOffsets[t] + p.alpha;
            const __m128i alphas = _mm_set_epi32(a[3 * ps], a[2 * ps], a[ps], a[0]);
            // The comparison gives 32-bit masks; sign extension widens them to cover a double
            // lane, and the and-not then sets the weight of a transparent neighbour to zero.
            const __m256i none = _mm256_cvtepi32_epi64(_mm_cmpeq_epi32(alphas, _mm_setzero_si128()));
            w = _mm256_andnot_pd(_mm256_castsi256_pd(none), w);
        }
        // The weights are stored four to a tap, which is why the caller's buffer holds 4 × taps
        // doubles.
        _mm256_storeu_pd(combined + 4 * t, w);
        total = _mm256_add_pd(total, w);
    }
    __m256d sums[Colours];
    for (int k = 0; k < Colours; ++k)
        sums[k] = _mm256_setzero_pd();
    for (int t = 0; t < p.taps; ++t) {
        const T* n = centre + p.workOffsets[t] + p.colourStart;
        // Dividing each weight before the products, rather than the sums at the end, keeps the
        // rounding identical to the single-pixel path.
        const __m256d w = _mm256_div_pd(_mm256_loadu_pd(combined + 4 * t), total);
        for (int k = 0; k < Colours; ++k) {
            // The set intrinsic takes its highest lane first, so the leftmost pixel ends up in
            // lane 0, matching the guide samples.
            const __m256d v =
                _mm256_cvtepi32_pd(_mm_set_epi32(n[3 * ps + k], n[2 * ps + k], n[ps + k], n[k]));
            sums[k] = _mm256_add_pd(sums[k], _mm256_mul_pd(v, w));
        }
    }
    alignas(32) double lanes[Colours][4];
    for (int k = 0; k < Colours; ++k)
        _mm256_store_pd(lanes[k], sums[k]);
    const std::ptrdiff_t ds = p.destination.pixelStride;
    for (int i = 0; i < 4; ++i) {
        // The cast truncates as in the single-pixel path. The colour position comes from the
        // source's format, so the destination must place its colours alike.
        for (int k = 0; k < Colours; ++k)
            out[i * ds + p.colourStart + k] = static_cast<T>(lanes[k][i]);
        if (UseAlpha && destinationAlpha >= 0)
            out[i * ds + destinationAlpha] = centre[i * ps + p.alpha];
    }
}

// Smooths the pixels of band. Colours 0 means the count is read from the context.
template <class T, bool UseAlpha, int Colours>
void smoothBand(const PassContext<T>& p, const Rect& band, double* combined) {
    // The sums of the single-pixel path live in an array of this size, so a format may not have
    // more colour channels than this.
    constexpr int kMaxColours = 8;
    const int colours = Colours > 0 ? Colours : p.colours;
    const int destinationAlpha = p.destination.format.hasAlpha ? p.destination.format.alphaIndex() : -1;
    // The keep mask may cover just part of the band; pixels outside its bounds are smoothed.
    const Rect keepBounds = p.keep ? Rect::intersected(p.keep->bounds(), band) : Rect();
    // Asked at run time, because smoothFour uses AVX2 instructions that not all processors have.
    const bool lanes = simd::allows(simd::CpuLevel::Avx2);
    // Whether any of the four pixels from centre on is left as it is.
    auto passedOver = [&](const T* first, std::int32_t x, const uchar* keepRow, const Rect& kb) {
        for (int i = 0; i < 4; ++i) {
            if (UseAlpha && first[i * p.work.pixelStride + p.alpha] == 0)
                return true;
            if (keepRow && x + i >= kb.left && x + i < kb.right && keepRow[x + i - kb.left])
                return true;
        }
        return false;
    };
    for (std::int32_t y = band.top; y < band.bottom; ++y) {
        const T* centre = p.work.pixelPtr(band.left, y);
        const T* gc = &p.guide.at(band.left, y);
        T* out = p.destination.pixelPtr(band.left, y);
        const bool keepRow = y >= keepBounds.top && y < keepBounds.bottom;
        const uchar* keep = keepRow ? &p.keep->at(keepBounds.left, y) : nullptr;
        for (std::int32_t x = band.left; x < band.right;
             ++x, centre += p.work.pixelStride, ++gc, out += p.destination.pixelStride) {
            if constexpr (Colours > 0) {
                // One pixel to be passed over sends the first of the four down the single path,
                // and the next pixel tries again. With pixel 2 transparent, 0 and 1 are smoothed
                // singly, 2 is skipped and a group can start at 3.
                if (lanes && x + 4 <= band.right && !passedOver(centre, x, keep, keepBounds)) {
                    smoothFour<T, UseAlpha, Colours>(p, centre, gc, out, combined, destinationAlpha);
                    // The loop header adds the fourth step. In a row of 10 pixels, groups start at
                    // 0 and 4, and 8 and 9 are done singly.
                    x += 3;
                    centre += 3 * p.work.pixelStride;
                    gc += 3;
                    out += 3 * p.destination.pixelStride;
                    continue;
                }
            }
            // Passed-over pixels, here and for the keep mask below, are not written: the
            // destination retains what it held before the pass.
            if (UseAlpha && centre[p.alpha] == 0)
                continue;
            if (keep && x >= keepBounds.left && x < keepBounds.right && keep[x - keepBounds.left])
                continue;
            const int c = *gc;
            double total = 0.0;
            for (int t = 0; t < p.taps; ++t) {
                const int d = int(gc[p.guideOffsets[t]]) - c;
                double w = p.spatial[t] * p.table[d < 0 ? -d : d];
                if (UseAlpha && centre[p.workOffsets[t] + p.alpha] == 0)
                    w = 0.0;
                combined[t] = w;
                total += w;
            }
            // The centre tap has distance and difference zero and a nonzero alpha, so with finite
            // factors the total is positive. For example, a centre of 100 with weight 1 and one
            // neighbour of 112 with weight 0.25 get shares 0.8 and 0.2, giving 102.4, stored as
            // 102.
            for (int t = 0; t < p.taps; ++t)
                combined[t] /= total;
            double sums[kMaxColours] = {};
            for (int t = 0; t < p.taps; ++t) {
                const T* n = centre + p.workOffsets[t] + p.colourStart;
                const double w = combined[t];
                for (int k = 0; k < colours; ++k)
                    sums[k] += double(n[k]) * w;
            }
            for (int k = 0; k < colours; ++k)
                out[p.colourStart + k] = static_cast<T>(sums[k]);
            if (UseAlpha && destinationAlpha >= 0)
                out[destinationAlpha] = centre[p.alpha];
        }
    }
}

template <class T>
void smoothImpl(BilateralSmoother& s, Image<T>& destination, const Image<T>& source, const Rect& pass,
                const AbortTester& abortTester, ProgressUpdateSink* sink, double from, double to) {
    // Set before the early return, so even an empty pass updates what the range weight functions
    // go by.
    s.useAlpha = source.format.hasAlpha;
    if (pass.isEmpty() || source.bounds().isEmpty())
        return;
    // Window may have been set by hand, so radius, window and taps are made consistent again. An
    // even window grows here, 4 becoming 5, while withSigmas shrinks it.
    s.radius = std::max(0, s.window / 2);
    s.window = 2 * s.radius + 1;
    s.taps = s.window * s.window;
    // Only the size is compared, which tells the sample depths apart but not the sigmas: after
    // changing rangeFactor the table has to be rebuilt by the caller.
    if (!s.rangeTable || s.rangeTable->size() != tableSize<T>())
        makeTable<T>(s);

    const PixelFormat& format = source.format;
    const int channels = format.totalChannels;
    // The margin of one radius lets the kernels apply their offsets to any pixel of the pass
    // without bounds checks.
    const Rect workRect = pass.inflated(s.radius);
    const Rect& sb = source.bounds();

    // Working copy with mirrored borders, and its guide.
    Image<T> work(format, workRect);
    SingleChannelImage<T> guide(workRect);
    // The mirrored column depends on x alone, so it is worked out once and shared by all rows.
    std::vector<std::int32_t> columns(std::size_t(workRect.width()));
    for (std::int32_t x = workRect.left; x < workRect.right; ++x)
        columns[std::size_t(x - workRect.left)] = mirrored(x, sb.left, sb.width());
    ParallelParts::forEachRect(passBands(workRect, true), [&](const Rect& band) {
        for (std::int32_t y = band.top; y < band.bottom; ++y) {
            const T* src = source.rowPtr(mirrored(y, sb.top, sb.height()));
            T* dst = work.rowPtr(y);
            T* g = guide.rowPtr(y);
            for (std::int32_t x = 0, w = workRect.width(); x < w; ++x, dst += work.pixelStride) {
                const T* p = src + std::ptrdiff_t(columns[std::size_t(x)] - sb.left) * source.pixelStride;
                for (int c = 0; c < channels; ++c)
                    dst[c] = p[c];
                g[x] = guideOf(dst, format);
            }
        }
    });

    // Spatial weights once per pass.
    std::vector<double> spatial(std::size_t(s.taps));
    // The weight falls with the squared distance from the centre tap. For a spatialSigma of 1 the
    // factor is 0.5, so a diagonal neighbour weighs exp(-1), about 0.37.
    for (int j = 0, t = 0; j < s.window; ++j)
        for (int k = 0; k < s.window; ++k, ++t)
            spatial[std::size_t(t)] = stableExp(
                -(double((s.radius - k) * (s.radius - k)) + double((s.radius - j) * (s.radius - j))) *
                s.spatialFactor);

    const TapOffsets offsets = tapOffsets(s.radius, work, guide);
    const PassContext<T> context{work,
                                 guide,
                                 destination,
                                 spatial.data(),
                                 s.rangeTable->data(),
                                 offsets.work.data(),
                                 offsets.guide.data(),
                                 s.taps,
                                 s.keep,
                                 format.colourStart(),
                                 format.colourChannels,
                                 format.alphaIndex()};
    // The sample layout is fixed for the whole pass: choose the kernel once.
    void (*kernel)(const PassContext<T>&, const Rect&, double*) = nullptr;
    // One and three colours get kernels with fixed loops, which can also take four pixels at a
    // time; other counts go pixel by pixel.
    if (s.useAlpha)
        kernel = format.colourChannels == 3   ? &smoothBand<T, true, 3>
                 : format.colourChannels == 1 ? &smoothBand<T, true, 1>
                                              : &smoothBand<T, true, 0>;
    else
        kernel = format.colourChannels == 3   ? &smoothBand<T, false, 3>
                 : format.colourChannels == 1 ? &smoothBand<T, false, 1>
                                              : &smoothBand<T, false, 0>;
    // Progress is counted in columns, so the total is the width of the pass.
    PartProgress progress(sink, from, to, pass.width());

    // Columns are polled in order; within a band the pixels are walked along the rows, which
    // changes nothing in the result (every pixel reads only the working copy).
    ParallelParts::forEachRect(passBands(pass, false, 32), [&](const Rect& band) {
        // Each band has its own scratch buffer, because bands may run at the same time.
        std::vector<double> combined(4 * static_cast<std::size_t>(s.taps)); // four lanes a tap
        // The polling is done before the kernel starts; a band whose kernel is running does not
        // look for an abort.
        for (std::int32_t x = band.left; x < band.right; ++x)
            abortTester.checkAbort();
        kernel(context, band, combined.data());
        for (std::int32_t x = band.left; x < band.right; ++x)
            progress.step();
    });
}

} // namespace

// Derives the window and the exponent factors but builds no range table: a smoothing pass does
// that when needed, while the range weight functions expect it to be there.
BilateralSmoother BilateralSmoother::withSigmas(double spatialSigma, double rangeSigma) {
    BilateralSmoother s;
    s.spatialSigma = spatialSigma;
    s.rangeSigma = rangeSigma;
    // Three sigmas span the whole window, not each side. A spatialSigma of 1.2 gives 3.6, rounded
    // up to 4, then 3 to be odd, so radius 1. The cap of 255 is applied before the conversion to
    // int, which a huge value would overflow; a result below 1, or not a number, gives a window of
    // 1.
    const double w = std::ceil(3.0 * spatialSigma);
    s.window = w >= 1.0 ? int(std::min(w, 255.0)) : 1;
    if (s.window % 2 == 0)
        s.window -= 1;
    s.radius = s.window / 2;
    s.taps = s.window * s.window;
    // The factors are the 1 / (2σ²) of a Gaussian. rangeSigma is in raw sample units, so the same
    // value is far narrower in relation to the 16-bit range than to the 8-bit one.
    s.rangeFactor = 1.0 / (2.0 * rangeSigma * rangeSigma);
    s.spatialFactor = 1.0 / (2.0 * spatialSigma * spatialSigma);
    return s;
}

// Needed before rangeWeights8 when no 8-bit pass has built the table, and after a change of
// rangeFactor.
void BilateralSmoother::makeGaussianTable8() {
    makeTable<uchar>(*this);
}

void BilateralSmoother::makeGaussianTable16() {
    makeTable<ushort>(*this);
}

// The destination must cover the pass. The pass may reach beyond the source, where mirrored pixels
// are read. Since the smoother's own fields are updated, one object must not run two passes at
// once.
void BilateralSmoother::smooth8(Image<uchar>& destination, const Image<uchar>& source, const Rect& pass,
                                const AbortTester& abortTester, ProgressUpdateSink* sink, double progressFrom,
                                double progressTo) {
    smoothImpl(*this, destination, source, pass, abortTester, sink, progressFrom, progressTo);
}

// Following an 8-bit pass on the same object, the range table is replaced by one of the 16-bit
// size.
void BilateralSmoother::smooth16(Image<ushort>& destination, const Image<ushort>& source, const Rect& pass,
                                 const AbortTester& abortTester, ProgressUpdateSink* sink,
                                 double progressFrom, double progressTo) {
    smoothImpl(*this, destination, source, pass, abortTester, sink, progressFrom, progressTo);
}

// Whether transparent neighbours are zeroed depends on useAlpha as last set, for instance by the
// latest smoothing pass, not on alphaSource's format.
void BilateralSmoother::rangeWeights8(double* weights, const SingleChannelImage<uchar>& guide,
                                      const Image<uchar>& alphaSource, std::int32_t x, std::int32_t y) const {
    rangeWeightsImpl(*this, weights, guide, alphaSource, x, y);
}

void BilateralSmoother::rangeWeights16(double* weights, const SingleChannelImage<ushort>& guide,
                                       const Image<ushort>& alphaSource, std::int32_t x,
                                       std::int32_t y) const {
    rangeWeightsImpl(*this, weights, guide, alphaSource, x, y);
}

} // namespace lustrane
