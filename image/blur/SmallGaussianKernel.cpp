/*
 * Blurs an image in place by replacing each sample with a weighted sum over the square around it.
 * The entry points at the end all lead into applySmallKernel, which normalises the weights, fills
 * a copy grown by the kernel's radius and hands bands of columns to the threads. Sums read only
 * the copy and results go only to the image, so no pixel sees a neighbour that is already blurred
 * and the bands need no locks. The copy must therefore be complete before the first band starts.
 */
#include "image/blur/SmallGaussianKernel.h"

#include "image/ParallelParts.h"
#include "image/ParallelProgress.h"
#include "image/Pixel.h"
#include "image/geometry/IndexRanges.h"
#include "image/math/StableMath.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <memory>
#include <vector>

namespace lustrane {

namespace {

// A normalised sum cannot exceed the largest sample under the kernel but for rounding, so a full
// 65535 plus the guard still truncates to 65535. Truncation means 199.6 is stored as 199, not 200.
template <class T> T storeSum(double sum) {
    // Integer kinds truncate; the weights add up to 1, so no clamping is needed.
    // The guard keeps a sum that rounding left a hair below a whole number
    // (a constant 200 summing to 199.9999999999) from dropping a level.
    if constexpr (SampleTraits<T>::isInteger)
        return static_cast<T>(sum + 1e-7);
    else
        return static_cast<T>(sum);
}

// Despite the name no samples are copied here: these overloads only allocate, and fillPaddedCopy
// writes the contents. Each returns the type of its argument, which applySmallKernel needs for its
// unique_ptr<I>.
std::unique_ptr<SingleChannelImage<uchar>> makeCopy(const SingleChannelImage<uchar>&, const Rect& r) {
    return std::make_unique<SingleChannelImage<uchar>>(r);
}
std::unique_ptr<SingleChannelImage<ushort>> makeCopy(const SingleChannelImage<ushort>&, const Rect& r) {
    return std::make_unique<SingleChannelImage<ushort>>(r);
}
std::unique_ptr<SingleChannelImage<float>> makeCopy(const SingleChannelImage<float>&, const Rect& r) {
    return std::make_unique<SingleChannelImage<float>>(r);
}
std::unique_ptr<SingleChannelImage<double>> makeCopy(const SingleChannelImage<double>&, const Rect& r) {
    return std::make_unique<SingleChannelImage<double>>(r);
}
// The multi-channel form passes the format on, so the copy has the same channels in the same
// order.
template <class T> std::unique_ptr<Image<T>> makeCopy(const Image<T>& image, const Rect& r) {
    return std::make_unique<Image<T>>(image.format, r);
}

// Index into [lo, hi) for a position outside it: the low side repeats its edge
// sample, the high side reflects about hi - 1 without repeating it.
int mirrorIndex(int v, int lo, int hi) {
    // The pattern repeats every 2n - 1 positions: the n samples forwards, then n - 1 of them
    // backwards. For [0, 5) the period is 9: position -1 becomes 8 and folds to 0, -2 becomes 7
    // and folds to 1, while 5 folds to 3. A range of one sample has period 1 and gives lo for
    // every position.
    const int n = hi - lo;
    int m = lo + positiveModulo(v - lo, 2 * n - 1);
    if (m >= hi)
        m = 2 * hi - m - 2;
    return m;
}

template <class T, class I> void fillPaddedCopy(const I& image, I& copy, bool repeatEdges) {
    const Rect b = image.bounds();
    const Rect pr = copy.bounds();
    const int channels = image.format.totalChannels;
    if (!repeatEdges) {
        // Zero goes in first, over the whole copy, and the image's samples over it; the other
        // order would wipe them out.
        copy.fillRect(T(0), pr);
        copy.copyOverlapFrom(image);
        return;
    }
    // The source column of each x is the same in every row, so it is worked out once.
    std::vector<int> mx(static_cast<size_t>(pr.width()));
    for (int x = pr.left; x < pr.right; ++x)
        mx[static_cast<size_t>(x - pr.left)] = mirrorIndex(x, b.left, b.right);
    for (int y = pr.top; y < pr.bottom; ++y) {
        const T* src = image.rowPtr(mirrorIndex(y, b.top, b.bottom));
        T* dst = copy.rowPtr(y);
        for (int x = 0; x < pr.width(); ++x) {
            // The mapped column is an image coordinate, whereas src points at the image's left
            // edge, hence the subtraction before scaling by the stride.
            const T* s =
                src + static_cast<std::ptrdiff_t>(mx[static_cast<size_t>(x)] - b.left) * image.pixelStride;
            for (int c = 0; c < channels; ++c)
                dst[c] = s[c];
            dst += copy.pixelStride;
        }
    }
}

// Neighbouring columns blurred together, a row at a time.
constexpr int kColumnGroup = 4;
constexpr int kMostChannels = 8;
static_assert(Pixel<uchar>::kMaxSamples <= kMostChannels, "every pixel's channels fit the sums");

// The kernel's taps over the padded copy. Each sample's sum takes the weights in the same order as
// alone, so the same doubles; the columns' and channels' chains of additions overlap instead of each
// waiting on its last addition.
template <class T, class I> struct KernelTaps {
    // Holds a reference and a bare pointer, so the copy and the weights must outlive it. Nothing
    // in it changes during a run, which lets all bands share one instance.
    const I& copy;
    const double* weights;
    int side, radius;
    std::int32_t cps;
    int channels, alphaIndex;

    // Pixels (x + i, y) for i < columns, with C channels (0: channels of them, at most kMostChannels).
    template <int C> void apply(I& image, int x, int y, int columns) const {
        // With C above 0 the channel loops have a bound fixed at compile time; 0 falls back to the
        // count in the format.
        const int n = C > 0 ? C : channels;
        double sums[kColumnGroup][C > 0 ? C : kMostChannels] = {};
        const double* w = weights;
        for (int k = 0; k < side; ++k) {
            // Points at the leftmost sample the first column needs; tap l of column i is then i +
            // l pixels on. With radius 2 and four columns the reads span x - 2 to x + 5, which the
            // padding keeps inside the copy.
            const T* row = copy.pixelPtr(x - radius, y - radius + k);
            for (int l = 0; l < side; ++l) {
                const double weight = *w++;
                for (int i = 0; i < columns; ++i) {
                    const T* s = row + static_cast<std::ptrdiff_t>(i + l) * cps;
                    for (int c = 0; c < n; ++c)
                        sums[i][c] += weight * static_cast<double>(s[c]);
                }
            }
        }
        for (int i = 0; i < columns; ++i) {
            const T* own = copy.pixelPtr(x + i, y);
            // Alpha is tested in the copy. A fully transparent pixel keeps its colours, and the
            // skip of alphaIndex below leaves alpha unwritten elsewhere.
            if (alphaIndex >= 0 && own[alphaIndex] == T(0))
                continue;
            T* out = image.pixelPtr(x + i, y);
            for (int c = 0; c < n; ++c)
                if (c != alphaIndex)
                    out[c] = storeSum<T>(sums[i][c]);
        }
    }
};

template <class T, class I>
VTResult applySmallKernel(const SmallGaussianKernel& kernel, I& image, const AbortTester& abortTester,
                          bool repeatEdges, ProgressUpdateSink* sink, double from, double to, int partCount) {
    const Rect b = image.bounds();
    // An empty image has to leave here: mirrorIndex would get a range of no samples, and
    // pixelCount would be zero.
    if (b.isEmpty())
        return kResultDone;
    const int radius = kernel.radius;
    const int side = kernel.side;

    std::unique_ptr<I> copy = makeCopy(image, b.inflated(radius));
    std::vector<double> weights(static_cast<size_t>(kernel.weightCount));
    double total = 0.0;
    for (int k = 0; k < side; ++k)
        for (int l = 0; l < side; ++l) {
            const double dx = radius - l, dy = radius - k;
            // For sigma 0.4 the factor is 3.125, so a direct neighbour weighs exp(-3.125), about
            // 0.044, against 1 at the centre. The total is about 1.183, which scales the centre to
            // 0.845.
            const double w = stableExp(-(dx * dx + dy * dy) * kernel.inverseTwoSigmaSquared);
            weights[static_cast<size_t>(k * side + l)] = w;
            total += w;
        }
    const double scale = 1.0 / total;
    for (double& w : weights)
        w *= scale;
    fillPaddedCopy<T>(image, *copy, repeatEdges);

    const PixelFormat& format = image.format;
    const int channels = format.totalChannels;
    // With three colours and alpha last this is 3, with alpha first 0; -1 marks a format without
    // alpha and matches no channel.
    const int alphaIndex = format.hasAlpha ? (format.alphaLast ? format.colourChannels : 0) : -1;
    const std::int32_t cps = copy->pixelStride;
    const double pixelCount = static_cast<double>(b.width()) * b.height();

    ParallelProgress progress(sink);
    std::atomic<bool> aborted{false};
    std::atomic<long long> pixelsDone{0};
    const int parts = partCount > 0 ? partCount : ParallelParts::defaultPartCount();

    const KernelTaps<T, I> taps{*copy, weights.data(), side, radius, cps, channels, alphaIndex};
    // Each band's left and right are a range of columns; its rows are not used. The ranges do not
    // overlap, so no two threads write the same pixel.
    ParallelParts::forEachRect(splitIndexRange(b.left, b.right, parts), [&](const Rect& band) {
        for (int x = band.left; x < band.right; x += kColumnGroup) {
            // Polled before every column: the columns before an abort are done, the rest untouched.
            const int group = std::min(kColumnGroup, band.right - x);
            // Counts the polls passed in this group, and only that many columns are blurred. If
            // the third poll of four reports an abort, two columns are still finished over their
            // full height. The tester is polled from several threads at once.
            int columns = 0;
            while (columns < group && !aborted.load(std::memory_order_relaxed) && !abortTester.isAborted())
                ++columns;
            for (int y = b.top; y < b.bottom; ++y) {
                if (channels == 4)
                    taps.template apply<4>(image, x, y, columns);
                else if (channels == 1)
                    taps.template apply<1>(image, x, y, columns);
                else
                    taps.template apply<0>(image, x, y, columns);
            }
            for (int i = 0; i < columns; ++i) {
                // fetch_add gives the count before the addition, so the height is added again to
                // include this column. In a 10 × 6 image the first column finished reports 6 / 60,
                // a tenth of the way from from to to.
                const long long done = pixelsDone.fetch_add(b.height(), std::memory_order_relaxed) + b.height();
                progress.report(from + (to - from) * static_cast<double>(done) / pixelCount);
            }
            if (columns < group) {
                // Set only after the counted columns are written; the other bands see it at their
                // next column and stop too.
                aborted.store(true, std::memory_order_relaxed);
                return;
            }
        }
    });
    // An abort raised after the last poll goes unnoticed, and the result is then done, since every
    // column was blurred.
    return aborted.load() ? kResultAborted : kResultDone;
}

} // namespace

// The sample type is spelled out in each of these calls because it cannot be deduced from the
// image type I.
VTResult smallGaussianBlur8(const SmallGaussianKernel& kernel, SingleChannelImage<uchar>& image,
                            const AbortTester& abortTester, bool repeatEdges, ProgressUpdateSink* sink,
                            double from, double to, int partCount) {
    return applySmallKernel<uchar>(kernel, image, abortTester, repeatEdges, sink, from, to, partCount);
}
VTResult smallGaussianBlur16(const SmallGaussianKernel& kernel, SingleChannelImage<ushort>& image,
                             const AbortTester& abortTester, bool repeatEdges, ProgressUpdateSink* sink,
                             double from, double to, int partCount) {
    return applySmallKernel<ushort>(kernel, image, abortTester, repeatEdges, sink, from, to, partCount);
}
VTResult smallGaussianBlurFloat(const SmallGaussianKernel& kernel, SingleChannelImage<float>& image,
                                const AbortTester& abortTester, bool repeatEdges, ProgressUpdateSink* sink,
                                double from, double to, int partCount) {
    return applySmallKernel<float>(kernel, image, abortTester, repeatEdges, sink, from, to, partCount);
}
VTResult smallGaussianBlurDouble(const SmallGaussianKernel& kernel, SingleChannelImage<double>& image,
                                 const AbortTester& abortTester, bool repeatEdges, ProgressUpdateSink* sink,
                                 double from, double to, int partCount) {
    return applySmallKernel<double>(kernel, image, abortTester, repeatEdges, sink, from, to, partCount);
}
VTResult smallGaussianBlurImage8(const SmallGaussianKernel& kernel, Image<uchar>& image,
                                 const AbortTester& abortTester, bool repeatEdges, ProgressUpdateSink* sink,
                                 double from, double to, int partCount) {
    return applySmallKernel<uchar>(kernel, image, abortTester, repeatEdges, sink, from, to, partCount);
}
VTResult smallGaussianBlurImage16(const SmallGaussianKernel& kernel, Image<ushort>& image,
                                  const AbortTester& abortTester, bool repeatEdges, ProgressUpdateSink* sink,
                                  double from, double to, int partCount) {
    return applySmallKernel<ushort>(kernel, image, abortTester, repeatEdges, sink, from, to, partCount);
}

} // namespace lustrane
