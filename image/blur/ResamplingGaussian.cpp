/*
 * Blurs an image with a Gaussian by shrinking it, blurring the small copy and enlarging that
 * again, so that a large sigma needs only short kernels. directionFor splits the variance of one
 * axis over a low-pass, a residual blur on the small grid and a Gaussian interpolation.
 * runResamplingGaussian then calls downsample, blurSmall and upsample in that order, passing on a
 * float image in small-grid coordinates. For input that arrives in bands, bandRows, decimateBand
 * and blurBandRows build such a small image instead. An axis of factor 1 is not shrunk and gets
 * its whole blur from the residual kernel.
 */
#include "image/blur/ResamplingGaussian.h"

#include "image/BadAllocation.h"
#include "image/ParallelParts.h"
#include "image/geometry/IndexRanges.h"
#include "image/math/StableMath.h"

#include <algorithm>
#include <atomic>
#include <cmath>

namespace lustrane {

namespace {

using FieldPtr = std::shared_ptr<SingleChannelImage<float>>;

// Floor of a / f, also for negative a.
int floorDiv(int a, int f) {
    // Plain division rounds towards zero and would put positions just left of 0 into cell 0. With
    // f = 4, a = −5 gives −((5 + 3) / 4) = −2, whose cell [−8, −4) does hold −5.
    return a >= 0 ? a / f : -((-a + f - 1) / f);
}

// One past the last small sample of a decimated range ending (exclusive) at end.
int smallEnd(int end, int f) {
    // ceil(last / f) + 1, rounding up below 0 too.
    const int last = end - 1;
    // Small sample u stands at image position u × f, and the last one must reach position end − 1.
    // With f = 4, end = 9 gives 3 (samples 0 to 2, the last at 8), while end = 10 gives 4, with
    // the last sample at 12.
    return -floorDiv(-last, f) + 1;
}

// ceil(k × s), or 0 for sigmas below 0.01.
int ceilTerm(float s, float k) {
    // NaN fails the comparison and gives 0 as well, so it does not reach the cast to int.
    return s >= 0.01f ? static_cast<int>(std::ceil(k * s)) : 0;
}

// How each sample type enters the float arithmetic and comes back.
template <class T> struct SampleIO;

template <> struct SampleIO<float> {
    static float read(float v) { return v; }
    static float write(float v) { return v; }
    static float copyBack(float v) { return v; }
};

// Doubles take the same float path as the other types, so a result carries single precision only,
// about seven significant digits.
template <> struct SampleIO<double> {
    static float read(double v) { return static_cast<float>(v); }
    static double write(float v) { return v; }
    static double copyBack(float v) { return v; }
};

template <> struct SampleIO<ushort> {
    static float read(ushort v) { return static_cast<float>(v); }
    // Rounded and clamped to the 16-bit full scale.
    static ushort write(float v) {
        // The cast cuts off the fraction, so adding a half first rounds to nearest: 99.6 becomes
        // 100.1 and then 100. The negated test below sends NaN to 0 together with the negative
        // values.
        const float t = v + 0.5f;
        if (!(t > 0.0f))
            return 0;
        return t >= 32768.0f ? ushort(32768) : static_cast<ushort>(t);
    }
    // Without decimation the normalised kernels keep values in range; only
    // the type's own range is enforced, so that no conversion overflows.
    static ushort copyBack(float v) {
        // Unlike write, this lets 32769 to 65535 through. An image holding such samples keeps them
        // when neither axis is decimated and has them clamped to 32768 when one is.
        const float t = std::floor(v + 0.5f);
        if (!(t > 0.0f))
            return 0;
        return t >= 65535.0f ? ushort(65535) : static_cast<ushort>(t);
    }
};

// Rows [begin, end) cut into bands for the thread pool; fn(first, last).
template <class Fn> void forRowBands(int begin, int end, int partCount, const Fn& fn) {
    // Several bands per thread keep every thread busy when the pool is shared.
    const int parts = partCount > 0 ? partCount : 4 * ParallelParts::defaultPartCount();
    // The bands travel as rects whose left and right are row numbers here, not columns.
    ParallelParts::forEachRect(splitIndexRange(begin, end, parts),
                               [&](const Rect& r) { fn(r.left, r.right); });
}

// Progress per line from any thread: the share of lines started.
class LineCounter {
public:
    LineCounter(const ProgressSpan& span, int lines) : m_span(span), m_lines(std::max(lines, 1)) {}
    void start() {
        // fetch_add returns the count before this line, so of 200 lines the first reports 0 and
        // the last 199/200; the end of a phase has to be reported by the caller. Relaxed order is
        // enough because the counter guards no other data.
        const long long started = m_started.fetch_add(1, std::memory_order_relaxed);
        m_span.report(static_cast<double>(started) / m_lines);
    }

private:
    ProgressSpan m_span;
    double m_lines;
    std::atomic<long long> m_started{0};
};

// Fills buf[0 … end − start) with the samples at positions start … end − 1 of a
// line whose samples lie at [left, right) (row[0] is position left). Outside
// it: the nearest end sample (edge mode 1) or 0.
template <class T>
void fillPadded(float* buf, int start, int end, const T* row, int left, int right, int edgeMode) {
    // Edge mode 1 reads both end samples at once, so the line must then hold at least one sample.
    const float first = edgeMode == 1 ? SampleIO<T>::read(row[0]) : 0.0f;
    const float last = edgeMode == 1 ? SampleIO<T>::read(row[right - left - 1]) : 0.0f;
    // The three loops share x and buf, and a loop whose run is empty is passed over, so the range
    // may also begin inside the line. Samples a b c at [0, 3) asked for from −2 to 5 give a a a b
    // c c c in edge mode 1 and 0 0 a b c 0 0 otherwise.
    int x = start;
    for (; x < std::min(end, left); ++x)
        *buf++ = first;
    for (const int e = std::min(end, right); x < e; ++x)
        *buf++ = SampleIO<T>::read(row[x - left]);
    for (; x < end; ++x)
        *buf++ = last;
}

// The row of src that position y reads (clamped with edge mode 1); false when it reads zero.
// Rows above 0 are rows like any other, so the answer is no sentinel row number.
bool sourceRow(int y, const Rect& bounds, int edgeMode, int& row) {
    if (y >= bounds.top && y < bounds.bottom) {
        row = y;
        return true;
    }
    // row is left untouched when the answer is false, so it may be used only after true.
    if (edgeMode != 1)
        return false;
    row = std::clamp(y, bounds.top, bounds.bottom - 1);
    return true;
}

// dst row y (columns [x0, x1)) = Σ_k weights[k] × src row (firstRow(y) + k),
// accumulated tap by tap across the row.
template <class S, class D, class RowWeights>
void convolveRowsVertically(const SingleChannelImage<S>& src, SingleChannelImage<D>& dst, int y0, int y1,
                            int x0, int x1, int taps, int edgeMode, const RowWeights& rowWeights,
                            const ProgressSpan& progress, int partCount) {
    // src and dst must be different images, since the bands run side by side and read src rows
    // that other bands would be overwriting. Both must contain the columns [x0, x1), and dst the
    // rows [y0, y1).
    if (y0 >= y1 || x0 >= x1)
        return;
    LineCounter counter(progress, y1 - y0);
    const Rect sb = src.bounds();
    forRowBands(y0, y1, partCount, [&](int first, int last) {
        std::vector<float> acc(static_cast<size_t>(x1 - x0));
        for (int y = first; y < last; ++y) {
            counter.start();
            int top = 0;
            // rowWeights does two things: it returns the taps weights for row y and sets top to
            // the src row that the first weight belongs to. That row may lie outside src.
            const float* w = rowWeights(y, top);
            std::fill(acc.begin(), acc.end(), 0.0f);
            for (int k = 0; k < taps; ++k) {
                int sy = 0;
                // A row that reads as zero is skipped and the other weights are not scaled up, so
                // the result darkens towards the edge: weights 0.25, 0.5, 0.25 over a constant 100
                // give 75 in the first row.
                if (!sourceRow(top + k, sb, edgeMode, sy))
                    continue;
                const S* s = src.rowPtr(sy) + (x0 - sb.left);
                const float wk = w[k];
                float* a = acc.data();
                for (int x = 0; x < x1 - x0; ++x)
                    a[x] += wk * SampleIO<S>::read(s[x]);
            }
            D* d = dst.rowPtr(y) + (x0 - dst.bounds().left);
            for (int x = 0; x < x1 - x0; ++x)
                d[x] = SampleIO<D>::write(acc[static_cast<size_t>(x)]);
        }
    });
}

// out[0 … right − left) = the low-passed samples at x·f, left <= x < right, of a line whose
// samples lie at [rowLeft, rowRight); buf holds (right − left)·f + 2p samples.
template <class T>
void decimateRow(const T* row, int rowLeft, int rowRight, int left, int right,
                 const ResamplingGaussian::Direction& d, int edgeMode, float* buf, float* out) {
    const int f = d.factor, p = d.preRadius(), taps = static_cast<int>(d.preKernel.size());
    // buf[0] stands for image position start, so the window of small sample x begins at x × f − p
    // − start. With f = 4, p = 12 and left = 0, start is −12 and sample 2 reads from position −4,
    // which is buf[8].
    const int start = left * f - p, end = right * f + p;
    fillPadded(buf, start, end, row, rowLeft, rowRight, edgeMode);
    const float* k = d.preKernel.data();
    for (int x = left; x < right; ++x) {
        const float* b = buf + (x * f - p - start);
        float sum = 0.0f;
        for (int i = 0; i < taps; ++i)
            sum += k[i] * b[i];
        out[x - left] = sum;
    }
}

// Low-pass and decimate the rows of src over area.
template <class T>
FieldPtr decimateHorizontally(const SingleChannelImage<T>& src, const Rect& area,
                              const ResamplingGaussian::Direction& d, int edgeMode,
                              const ProgressSpan& progress, int partCount) {
    const int f = d.factor, p = d.preRadius();
    // Both ends are rounded outwards, so the small samples enclose area. The result mixes units:
    // its columns count small samples while its rows are still image rows, which is why
    // decimateVertically can take it with the same area.
    const int left = floorDiv(area.left, f), right = smallEnd(area.right, f);
    auto out = std::make_shared<SingleChannelImage<float>>(Rect(left, area.top, right, area.bottom));
    const Rect sb = src.bounds();
    LineCounter counter(progress, area.height());
    forRowBands(area.top, area.bottom, partCount, [&](int first, int last) {
        // One buffer serves all rows of a band; declared outside the lambda it would be shared
        // between threads.
        std::vector<float> buf(static_cast<size_t>(right * f + p - (left * f - p)));
        for (int y = first; y < last; ++y) {
            counter.start();
            decimateRow(src.rowPtr(y), sb.left, sb.right, left, right, d, edgeMode, buf.data(),
                        out->rowPtr(y));
        }
    });
    return out;
}

// Low-pass and decimate the columns of src (all of them) over area's rows.
template <class T>
FieldPtr decimateVertically(const SingleChannelImage<T>& src, const Rect& area,
                            const ResamplingGaussian::Direction& d, int edgeMode,
                            const ProgressSpan& progress, int partCount) {
    const int f = d.factor, p = d.preRadius();
    const Rect sb = src.bounds();
    const int top = floorDiv(area.top, f), bottom = smallEnd(area.bottom, f);
    // The columns keep src's own numbering, be it image columns or small ones left by
    // decimateHorizontally.
    auto out = std::make_shared<SingleChannelImage<float>>(Rect(sb.left, top, sb.right, bottom));
    const float* k = d.preKernel.data();
    convolveRowsVertically(
        src, *out, top, bottom, sb.left, sb.right, static_cast<int>(d.preKernel.size()), edgeMode,
        [&](int y, int& firstRow) {
            // Each small row uses the same weights; only the window moves, f image rows per small
            // row.
            firstRow = y * f - p;
            return k;
        },
        progress, partCount);
    return out;
}

// Residual blur of the small image: rows in place, then columns into a new
// image that replaces it.
void blurSmall(FieldPtr& small, const ResamplingGaussian& g, const AbortTester& abortTester,
               const ProgressSpan& progress, int partCount, const FieldPtr& spare = nullptr) {
    const Rect sb = small->bounds();
    const auto& kx = g.horizontal.residualKernel;
    const auto& ky = g.vertical.residualKernel;
    const int qx = g.horizontal.residualRadius(), qy = g.vertical.residualRadius();
    // Both passes visit each small sample once, so their cost goes by tap count: with 11 and 7
    // taps the rows get 11/18 of the progress span.
    const double share = double(kx.size()) / double(kx.size() + ky.size());

    // A one-tap kernel is the {1} that gaussianKernel gives for a sigma below 0.01. The pass would
    // change nothing and is left out; any larger sigma has at least three taps.
    if (kx.size() > 1) {
        LineCounter counter(progress.sub(0.0, share), sb.height());
        forRowBands(sb.top, sb.bottom, partCount, [&](int first, int last) {
            std::vector<float> buf(static_cast<size_t>(sb.width() + 2 * qx));
            for (int y = first; y < last; ++y) {
                counter.start();
                float* row = small->rowPtr(y);
                // The row is copied out with its padding before any of it is written, which is
                // what makes blurring it in place possible.
                fillPadded(buf.data(), sb.left - qx, sb.right + qx, row, sb.left, sb.right, g.edgeMode);
                const int taps = static_cast<int>(kx.size());
                for (int x = 0; x < sb.width(); ++x) {
                    const float* b = buf.data() + x;
                    float sum = 0.0f;
                    for (int i = 0; i < taps; ++i)
                        sum += kx[static_cast<size_t>(i)] * b[i];
                    row[x] = sum;
                }
            }
        });
    }
    abortTester.checkAbort();

    // The columns cannot be done in place, because a row's result needs its neighbours from before
    // this pass. spare is taken only if it is a different image with exactly the same bounds, as
    // it is addressed with sb's rows and columns.
    if (ky.size() > 1) {
        // The columns write every pixel of it.
        auto blurred = spare && spare != small && spare->bounds() == sb
                           ? spare
                           : std::make_shared<SingleChannelImage<float>>(sb);
        convolveRowsVertically(
            *small, *blurred, sb.top, sb.bottom, sb.left, sb.right, static_cast<int>(ky.size()), g.edgeMode,
            [&](int y, int& firstRow) {
                firstRow = y - qy;
                return ky.data();
            },
            progress.sub(share, 1.0), partCount);
        // Only this pointer moves on. An owner of the old image still has the row-blurred one, and
        // runResamplingGaussian relies on that to keep both for the next run.
        small = blurred;
    }
    abortTester.checkAbort();
}

// The table with phases as columns: tableT[k × f + p] = table[p][k].
std::vector<float> transposedTable(const ResamplingGaussian::Direction& d) {
    // With the weights of one tap side by side, upsampleRows can add a small sample to all f
    // outputs in one run over neighbouring floats. d.upTable must exist; it does for any factor
    // above 1, since upSigma is then at least 3.0348542 / 3.1415927, about 0.97.
    const int f = d.factor, w = d.upTableWidth();
    std::vector<float> t(static_cast<size_t>(f) * static_cast<size_t>(w));
    for (int p = 0; p < f; ++p)
        for (int k = 0; k < w; ++k)
            t[static_cast<size_t>(k * f + p)] = d.upTable->at(k, p);
    return t;
}

// Image rows [y0, y1) over columns [x0, x1) interpolated horizontally from the
// same rows of small.
template <class T>
void upsampleRows(const SingleChannelImage<float>& small, SingleChannelImage<T>& dst, int y0, int y1, int x0,
                  int x1, const ResamplingGaussian::Direction& d, int edgeMode, const ProgressSpan& progress,
                  int partCount) {
    if (y0 >= y1 || x0 >= x1)
        return;
    const int f = d.factor, h = d.upHalfWidth(), w = d.upTableWidth();
    const std::vector<float> table = transposedTable(d);
    const Rect sb = small.bounds();
    // Image column j belongs to small sample u = floorDiv(j, f) with phase j − u × f. For f = 4
    // and columns [6, 15), u runs from 1 to 3.
    const int u0 = floorDiv(x0, f), u1 = floorDiv(x1 - 1, f);
    // This is exactly what the windows need: the first begins at u0 + 1 − h and the last ends at
    // u1 + h. With u from 1 to 3 and h = 8 that is [−6, 12), or 18 samples.
    const int start = u0 + 1 - h, end = u1 + h + 1;
    LineCounter counter(progress, y1 - y0);
    forRowBands(y0, y1, partCount, [&](int first, int last) {
        std::vector<float> buf(static_cast<size_t>(end - start));
        std::vector<float> acc(static_cast<size_t>(f));
        for (int y = first; y < last; ++y) {
            counter.start();
            fillPadded(buf.data(), start, end, small.rowPtr(y), sb.left, sb.right, edgeMode);
            // Shifted so that out can be indexed by image column, whatever column dst begins at.
            T* out = dst.rowPtr(y) - dst.bounds().left;
            for (int u = u0; u <= u1; ++u) {
                // All phases of one small sample share its window of 2h samples.
                std::fill(acc.begin(), acc.end(), 0.0f);
                const float* b = buf.data() + (u + 1 - h - start);
                for (int k = 0; k < w; ++k) {
                    const float bk = b[k];
                    const float* t = table.data() + static_cast<size_t>(k) * f;
                    float* a = acc.data();
                    for (int p = 0; p < f; ++p)
                        a[p] += t[p] * bk;
                }
                // The first and last cells may stick out of the target and are cut here. For f = 4
                // and columns [6, 15), u = 1 writes only 6 and 7, and u = 3 writes 12 to 14.
                const int j0 = std::max(x0, u * f), j1 = std::min(x1, u * f + f);
                for (int j = j0; j < j1; ++j)
                    out[j] = SampleIO<T>::write(acc[static_cast<size_t>(j - u * f)]);
            }
        }
    });
}

// Rows [y0, y1) of dst over small's columns interpolated vertically from small.
template <class T>
void convolveColumns(const SingleChannelImage<float>& small, SingleChannelImage<T>& dst, int y0, int y1,
                     const ResamplingGaussian::Direction& d, int edgeMode, const ProgressSpan& progress,
                     int partCount) {
    const int f = d.factor, h = d.upHalfWidth();
    const Rect sb = small.bounds();
    const int x0 = std::max(sb.left, dst.bounds().left), x1 = std::min(sb.right, dst.bounds().right);
    const SingleChannelImage<float>& table = *d.upTable;
    convolveRowsVertically(
        small, dst, y0, y1, x0, x1, d.upTableWidth(), edgeMode,
        [&](int y, int& firstRow) {
            // The phase y − u × f is a row of the table and must lie in [0, f). For y = −3 and f =
            // 4, floorDiv gives u = −1 and phase 1; rounding towards zero would give phase −3.
            const int u = floorDiv(y, f);
            firstRow = u + 1 - h;
            return table.rowPtr(y - u * f);
        },
        progress, partCount);
}

} // namespace

// ---- set-up ----

ResamplingGaussian::~ResamplingGaussian() {
    horizontal.upTable.reset();
    vertical.upTable.reset();
    horizontal.factor = 0;
    horizontal.preSigma = horizontal.residualSigma = horizontal.upSigma = 0.0f;
}

std::vector<float> ResamplingGaussian::gaussianKernel(float s) {
    // The tests are negated so that NaN ends here too and yields the identity kernel.
    if (!(s >= 0.01f) || !(s * s >= 1e-4f))
        return {1.0f};
    // Kernels past any line an image can hold cannot be had.
    if (!(s < 1e8f))
        throw BadAllocation();
    // With s below 1e8 the tap count 2r + 1 stays near 6e8 at most, which an int holds.
    const int r = ceilTerm(s, 3.0f);
    std::vector<double> taps(static_cast<size_t>(2 * r + 1));
    double sum = 0.0;
    // The sum is formed in double and divided out below, so the taps add up to 1 and a constant
    // area keeps its value although the Gaussian is cut off at 3 sigma. For s = 1 there are seven
    // taps, the sum is about 2.506 and the centre tap 0.399.
    for (int i = -r; i <= r; ++i)
        sum += taps[static_cast<size_t>(i + r)] = stableExp(-double(i) * i / (2.0 * double(s) * s));
    std::vector<float> kernel(taps.size());
    for (size_t i = 0; i < taps.size(); ++i)
        kernel[i] = static_cast<float>(taps[i] / sum);
    return kernel;
}

std::shared_ptr<SingleChannelImage<float>> ResamplingGaussian::buildUpsamplingTable(int factor,
                                                                                    float upSigma) {
    if (factor < 2 || !(upSigma >= 0.01f))
        return nullptr;
    if (!(upSigma < 1e8f))
        throw BadAllocation();
    // A position lies between two small samples, so the window takes h samples from each side; the
    // extra 1 keeps 3.5 sigma covered at every phase.
    const int h = ceilTerm(upSigma, 3.5f) + 1;
    auto table = std::make_shared<SingleChannelImage<float>>(Rect(0, 0, 2 * h, factor));
    for (int p = 0; p < factor; ++p) {
        float* row = table->rowPtr(p);
        double sum = 0.0;
        std::vector<double> w(static_cast<size_t>(2 * h));
        for (int k = 0; k < 2 * h; ++k) {
            // The signed distance from an output at phase p to the small sample of column k. Phase
            // 0 sees the distances 1 − h to h; with factor 2, phase 1 sees 0.5 − h to h − 0.5,
            // which is symmetric.
            const double x = double(k + 1 - h) - double(p) / factor;
            sum += w[static_cast<size_t>(k)] = stableExp(-x * x / (2.0 * double(upSigma) * upSigma));
        }
        // Each phase is normalised by its own sum. A common divisor would give the phases slightly
        // different gains and print a pattern of period factor onto flat areas.
        for (int k = 0; k < 2 * h; ++k)
            row[k] = static_cast<float>(w[static_cast<size_t>(k)] / sum);
    }
    return table;
}

ResamplingGaussian::Direction ResamplingGaussian::directionFor(float sigma) {
    Direction d;
    // The factor becomes the largest power of two not above q. Sigma 10 gives q = 7.32, qi / 2 = 3
    // and so factor 4; a sigma below about 2.73 gives q below 2 and is not decimated.
    const double q = double(sigma) * 3.141592654 / 4.291932106;
    d.factor = 1;
    if (q >= 2.0) {
        // The cap keeps the cast in range for huge and infinite sigmas and lets the doubling stop
        // at 2^30, before int overflows. Such a factor makes preSigma so large that gaussianKernel
        // throws.
        const int qi = q < 1073741824.0 ? static_cast<int>(q) : 1073741824;
        while (d.factor <= qi / 2)
            d.factor *= 2;
    }
    if (d.factor > 1) {
        const float f = static_cast<float>(d.factor);
        // The variances of the three stages, in image units, must add up to sigma²: low-pass and
        // residual together make one half, the interpolation the other. For sigma 10 and factor 4
        // the sigmas are about 3.86, 1.48 and 1.77, and 14.93 + 16 × 2.192 + 16 × 3.125 = 100.
        // Changing one stage means rebalancing the others.
        d.preSigma = 3.0348542f * f / 3.1415927f;
        // Just above the smallest sigma of a factor, rounding could make the
        // residual variance negative.
        const float residualVariance = (sigma * sigma - 2.0f * d.preSigma * d.preSigma) / (2.0f * f * f);
        // Zero is a regular result: gaussianKernel turns it into {1} and blurSmall leaves that
        // pass out.
        d.residualSigma = std::sqrt(std::max(0.0f, residualVariance));
        d.upSigma = std::sqrt(d.preSigma * d.preSigma / (f * f) + d.residualSigma * d.residualSigma);
    } else {
        d.preSigma = 0.0f;
        d.residualSigma = sigma;
        d.upSigma = 0.0f;
    }
    d.preKernel = gaussianKernel(d.preSigma);
    d.residualKernel = gaussianKernel(d.residualSigma);
    d.upTable = buildUpsamplingTable(d.factor, d.upSigma);
    return d;
}

// r is in image coordinates. Both directions are rebuilt from scratch, so one object can be set up
// again for other sigmas.
void ResamplingGaussian::setUp(float sigmaX, float sigmaY, const Rect& r, int mode) {
    rect = r;
    edgeMode = mode;
    horizontal = directionFor(sigmaX);
    vertical = directionFor(sigmaY);
}

// The low-pass reaches over image samples, the other two stages over small ones, hence the factor.
// Sigma 10 needs 12 + 4 × (5 + 8) = 64 samples, sigma 2, which is not decimated, just 6.
int resamplingGaussianMargin(float sigma) {
    const ResamplingGaussian::Direction d = ResamplingGaussian::directionFor(sigma);
    const int up = d.upSigma >= 0.01f ? ceilTerm(d.upSigma, 3.5f) + 1 : 0;
    return ceilTerm(d.preSigma, 3.0f) + d.factor * (ceilTerm(d.residualSigma, 3.0f) + up);
}

// ---- the run ----

template <class T>
std::shared_ptr<SingleChannelImage<float>>
ResamplingGaussian::downsample(const SingleChannelImage<T>& image, const AbortTester& abortTester,
                               const ProgressSpan& progress, int partCount, FieldPtr spare) const {
    const int fx = horizontal.factor, fy = vertical.factor;
    const Rect bounds = image.bounds();
    // The residual blur and the interpolation read small samples beyond rect, each worth f image
    // samples. The area takes these in and is then cut to the image, because its rows are read
    // directly.
    Rect area = rect.inflatedXY(fx * (horizontal.upHalfWidth() + horizontal.residualRadius()),
                                fy * (vertical.upHalfWidth() + vertical.residualRadius()));
    area.intersect(bounds);
    abortTester.checkAbort();
    FieldPtr small;
    if (fx > 1) {
        const float lx = float(horizontal.preKernel.size()), ly = float(vertical.preKernel.size());
        // The vertical pass produces only 1/fy as many rows, so its taps weigh less: 25 taps each
        // way with fy = 4 give the horizontal pass 25 / 31.25 = 0.8 of the span.
        const float share = lx / (lx + ly / float(fy));
        small = decimateHorizontally(image, area, horizontal, edgeMode, progress.sub(0.0, share), partCount);
        abortTester.checkAbort();
        if (fy >= 2)
            small = decimateVertically(*small, area, vertical, edgeMode, progress.sub(share, 1.0), partCount);
    } else if (fy < 2) {
        // The row pass of blurSmall then writes straight into image, although it is const here.
        // upsample notices from the equal data pointers when nothing has to be copied back.
        if constexpr (std::is_same_v<T, float>) {
            // Work on the image itself.
            small = std::make_shared<SingleChannelImage<float>>(image, bounds);
        } else {
            // Every pixel is written below.
            small = spare && spare->bounds() == bounds ? std::move(spare)
                                                       : std::make_shared<SingleChannelImage<float>>(bounds);
            LineCounter counter(progress, bounds.height());
            forRowBands(bounds.top, bounds.bottom, partCount, [&](int first, int last) {
                for (int y = first; y < last; ++y) {
                    counter.start();
                    const T* s = image.rowPtr(y);
                    float* d = small->rowPtr(y);
                    for (int x = 0; x < bounds.width(); ++x)
                        d[x] = SampleIO<T>::read(s[x]);
                }
            });
        }
    } else {
        small = decimateVertically(image, area, vertical, edgeMode, progress, partCount);
    }
    progress.report(1.0);
    abortTester.checkAbort();
    return small;
}

template <class T>
void ResamplingGaussian::upsample(const SingleChannelImage<float>& small, SingleChannelImage<T>& image,
                                  const AbortTester& abortTester, const ProgressSpan& progress,
                                  int partCount) const {
    abortTester.checkAbort();
    const int fx = horizontal.factor, fy = vertical.factor;
    const Rect bounds = image.bounds();
    // Never write outside the image, whatever rect was set up.
    const Rect target = Rect::intersected(rect, bounds);
    // Without decimation rect plays no part and the whole overlap of both images is copied. Equal
    // data pointers mean that small still is the image, because no column pass replaced it.
    if (fx < 2 && fy < 2) {
        const Rect r = Rect::intersected(small.bounds(), bounds);
        if (!r.isEmpty() &&
            static_cast<const void*>(small.data()) != static_cast<const void*>(image.data())) {
            LineCounter counter(progress, r.height());
            forRowBands(r.top, r.bottom, partCount, [&](int first, int last) {
                for (int y = first; y < last; ++y) {
                    counter.start();
                    const float* s = small.rowPtr(y) + (r.left - small.bounds().left);
                    T* d = image.rowPtr(y) + (r.left - bounds.left);
                    for (int x = 0; x < r.width(); ++x)
                        d[x] = SampleIO<T>::copyBack(s[x]);
                }
            });
        }
    } else if (!target.isEmpty()) {
        if (fy < 2) {
            upsampleRows(small, image, target.top, target.bottom, target.left, target.right, horizontal,
                         edgeMode, progress, partCount);
        } else if (fx < 2) {
            convolveColumns(small, image, target.top, target.bottom, vertical, edgeMode, progress, partCount);
        } else {
            // The columns come first, because upsampleRows needs a source row for each image row
            // it writes. This pass also handles only about 1/fx as many samples per row as the
            // second one.
            const Rect sb = small.bounds();
            SingleChannelImage<float> middle(Rect(sb.left, target.top, sb.right, target.bottom));
            convolveColumns(small, middle, target.top, target.bottom, vertical, edgeMode,
                            progress.sub(0.0, 0.5), partCount);
            abortTester.checkAbort();
            upsampleRows(middle, image, target.top, target.bottom, target.left, target.right, horizontal,
                         edgeMode, progress.sub(0.5, 1.0), partCount);
        }
    }
    progress.report(1.0);
    abortTester.checkAbort();
}

// Columns are already small ones, rows are still image rows of rect. decimateBand has to fill
// every row before the image goes to blurBandRows.
FieldPtr ResamplingGaussian::bandRows() const {
    const int f = horizontal.factor;
    return std::make_shared<SingleChannelImage<float>>(
        Rect(floorDiv(rect.left, f), rect.top, smallEnd(rect.right, f), rect.bottom));
}

template <class T>
void ResamplingGaussian::decimateBand(const SingleChannelImage<T>& band,
                                      SingleChannelImage<float>& rows) const {
    const Rect sb = band.bounds();
    const int f = horizontal.factor, p = horizontal.preRadius();
    const int left = rows.bounds().left, right = rows.bounds().right;
    // Band rows outside rows are ignored, and rows that the band lacks keep what they held. Bands
    // may therefore come in any order; each must be as wide as the image, since its own ends are
    // where the padding begins.
    const int top = std::max(sb.top, rows.bounds().top), bottom = std::min(sb.bottom, rows.bounds().bottom);
    if (sb.isEmpty() || top >= bottom)
        return;
    std::vector<float> buf(static_cast<size_t>(right * f + p - (left * f - p)));
    for (int y = top; y < bottom; ++y)
        decimateRow(band.rowPtr(y), band.bounds().left, band.bounds().right, left, right, horizontal,
                    edgeMode, buf.data(), rows.rowPtr(y));
}

// Takes over from downsample for banded input, and the result goes to upsample. Only the rows of
// rect exist here, so anything above or below them is padding by edgeMode.
FieldPtr ResamplingGaussian::blurBandRows(FieldPtr rows, const AbortTester& abortTester,
                                          const ProgressSpan& progress, int partCount) const {
    abortTester.checkAbort();
    FieldPtr small = std::move(rows);
    if (vertical.factor >= 2)
        small = decimateVertically(*small, rect, vertical, edgeMode, progress.sub(0.0, 0.5), partCount);
    abortTester.checkAbort();
    blurSmall(small, *this, abortTester, progress.sub(0.5, 1.0), partCount);
    progress.report(1.0);
    abortTester.checkAbort();
    return small;
}

// The templates are defined in this source file, so a sample type is usable elsewhere only if it
// is instantiated here; it needs a SampleIO as well.
template void ResamplingGaussian::decimateBand<double>(const SingleChannelImage<double>&,
                                                       SingleChannelImage<float>&) const;
template void ResamplingGaussian::decimateBand<float>(const SingleChannelImage<float>&,
                                                      SingleChannelImage<float>&) const;

template std::shared_ptr<SingleChannelImage<float>>
ResamplingGaussian::downsample<float>(const SingleChannelImage<float>&, const AbortTester&,
                                      const ProgressSpan&, int, FieldPtr) const;
template std::shared_ptr<SingleChannelImage<float>>
ResamplingGaussian::downsample<ushort>(const SingleChannelImage<ushort>&, const AbortTester&,
                                       const ProgressSpan&, int, FieldPtr) const;
template std::shared_ptr<SingleChannelImage<float>>
ResamplingGaussian::downsample<double>(const SingleChannelImage<double>&, const AbortTester&,
                                       const ProgressSpan&, int, FieldPtr) const;
template void ResamplingGaussian::upsample<float>(const SingleChannelImage<float>&,
                                                  SingleChannelImage<float>&, const AbortTester&,
                                                  const ProgressSpan&, int) const;
template void ResamplingGaussian::upsample<ushort>(const SingleChannelImage<float>&,
                                                   SingleChannelImage<ushort>&, const AbortTester&,
                                                   const ProgressSpan&, int) const;
template void ResamplingGaussian::upsample<double>(const SingleChannelImage<float>&,
                                                   SingleChannelImage<double>&, const AbortTester&,
                                                   const ProgressSpan&, int) const;

namespace {

// The one run behind the float, 16-bit and double blurs.
template <class T>
void runResamplingGaussian(const ResamplingGaussian& g, SingleChannelImage<T>& image,
                           const AbortTester& abortTester, ProgressUpdateSink* sink, double from, double to,
                           int partCount, ResamplingGaussianScratch* keep = nullptr) {
    const Rect bounds = image.bounds();
    const int fx = g.horizontal.factor, fy = g.vertical.factor;
    // A factor below 1 would divide by zero in floorDiv and in the estimates below.
    if (bounds.isEmpty() || fx < 1 || fy < 1)
        return;
    // With decimation only the rect is produced; nothing to do when it misses the image.
    if ((fx > 1 || fy > 1) && Rect::intersected(g.rect, bounds).isEmpty())
        return;

    // Work estimates of the three phases, in single precision.
    const float area = float(bounds.width()) * float(bounds.height());
    // Cost is counted as taps times samples. With sigma 10 both ways, per image pixel, D = 25/4 +
    // 25/16 = 7.81, G = 22/16 = 1.375 and U = 16/4 + 16 = 20, so the phases end at about 27, 31
    // and 100 percent of the span.
    const float s = area / float(fx);
    const float lpx = float(g.horizontal.preKernel.size()), lpy = float(g.vertical.preKernel.size());
    const float lrx = float(g.horizontal.residualKernel.size()),
                lry = float(g.vertical.residualKernel.size());
    const float D = lpx * s + lpy * s / float(fy);
    const float G = s / float(fy) * (lrx + lry);
    const float U = s * std::max(1.0f, float(g.vertical.upTableWidth())) +
                    area * std::max(1.0f, float(g.horizontal.upTableWidth()));
    const float total = D + G + U;
    const double a = from + (to - from) * double(D / total);
    const double b = a + (to - from) * double(G / total);

    ParallelProgress progress(sink);
    // The kept image is moved out, so if the run ends in an exception keep->small stays empty and
    // the next run simply allocates again.
    FieldPtr small = g.downsample(image, abortTester, ProgressSpan{&progress, from, a}, partCount,
                                  keep ? std::move(keep->small) : nullptr);
    // blurSmall may replace small; first holds on to the image that downsample returned.
    const FieldPtr first = small;
    blurSmall(small, g, abortTester, ProgressSpan{&progress, a, b}, partCount,
              keep ? keep->blurred : nullptr);
    g.upsample(*small, image, abortTester, ProgressSpan{&progress, b, to}, partCount);
    // The images go back in the roles they had: small can be refilled by the next downsample,
    // blurred by the next column pass. Without a column pass there is no second image, and the
    // earlier blurred one is kept.
    if (keep) {
        keep->small = first;
        if (small != first)
            keep->blurred = small;
    }
}

} // namespace

void resamplingGaussianBlur(const ResamplingGaussian& blur, SingleChannelImage<float>& image,
                            const AbortTester& abortTester, ProgressUpdateSink* sink, double from, double to,
                            int partCount) {
    runResamplingGaussian(blur, image, abortTester, sink, from, to, partCount);
}

void resamplingGaussianBlur16(const ResamplingGaussian& blur, SingleChannelImage<ushort>& image,
                              const AbortTester& abortTester, ProgressUpdateSink* sink, double from,
                              double to, int partCount) {
    runResamplingGaussian(blur, image, abortTester, sink, from, to, partCount);
}

// Meant for repeated runs on images of equal size, which then need no new buffers when nothing is
// decimated. A run empties and refills scratch, so two runs at the same time need one each.
void resamplingGaussianBlur16(const ResamplingGaussian& blur, SingleChannelImage<ushort>& image,
                              const AbortTester& abortTester, ProgressUpdateSink* sink, double from,
                              double to, int partCount, ResamplingGaussianScratch& scratch) {
    runResamplingGaussian(blur, image, abortTester, sink, from, to, partCount, &scratch);
}

void resamplingGaussianBlurDouble(const ResamplingGaussian& blur, SingleChannelImage<double>& image,
                                  const AbortTester& abortTester, ProgressUpdateSink* sink, double from,
                                  double to, int partCount) {
    runResamplingGaussian(blur, image, abortTester, sink, from, to, partCount);
}

void resamplingGaussianBlurXY(SingleChannelImage<float>& image, const Rect& rect, float sigmaX, float sigmaY,
                              int edgeMode, const AbortTester& abortTester, ProgressUpdateSink* sink,
                              double from, double to, int partCount) {
    // Returns only if both sigmas are too small. If just one is, its axis gets factor 1 and
    // one-tap kernels and passes through unblurred.
    if (!(sigmaX >= 0.01f) && !(sigmaY >= 0.01f))
        return;
    ResamplingGaussian blur;
    blur.setUp(sigmaX, sigmaY, rect, edgeMode);
    resamplingGaussianBlur(blur, image, abortTester, sink, from, to, partCount);
}

} // namespace lustrane
