/*
 * Blurs images in place with a recursive approximation of a Gaussian: each output mixes the input
 * with the three outputs before it, first forward and then backward along a line. The entry points
 * choose by sigma between doing nothing, a small direct kernel and the recursion. For the
 * recursion, coefficients and a trailing margin are derived from sigma, then blocks of rows and
 * after them blocks of columns are filtered in parallel parts. Lane objects load and store the
 * samples, while the filter works in vectors of floating-point numbers. The parts share a line
 * counter for progress and a pool of work lines.
 */
#include "image/blur/RecursiveGaussianBlur.h"

#include "image/BadAllocation.h"
#include "image/ParallelParts.h"
#include "image/ParallelProgress.h"
#include "image/blur/SmallGaussianKernel.h"
#include "image/geometry/IndexRanges.h"
#include "image/simd/CpuLevel.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstring>
#include <memory>
#include <mutex>
#include <vector>

// 32-byte vectors are passed only between always-inlined helpers.
#pragma GCC diagnostic ignored "-Wpsabi"

#define LUSTRANE_INLINE inline __attribute__((always_inline))

namespace lustrane {

// Polynomials in q, a value derived from sigma, give the feedback weights b1 to b3, to be divided
// by b0. B is what remains to 1, so a constant line keeps its value: B + (b1 + b2 + b3) / b0 = 1.
template <class W>
RecursiveGaussianCoefficients<W> recursiveGaussianCoefficients(double sigma, bool singlePrecisionConstants) {
    // The flag matters only when W is double: the constants are then rounded to float first. With
    // W = float both branches give the same value.
    auto k = [singlePrecisionConstants](double v) {
        return singlePrecisionConstants ? static_cast<W>(static_cast<float>(v)) : static_cast<W>(v);
    };
    // The square root is taken only below 2.5, where 0.26891 × sigma stays under 0.68 and the root
    // is real. Sigma 0.5 gives q of about 0.115, sigma 2.5 gives about 1.504. The sum is done in
    // double whatever W is.
    const double qd =
        sigma >= 2.5 ? 0.98711 * sigma - 0.9633 : 3.97156 - 4.14554 * std::sqrt(1.0 - 0.26891 * sigma);
    RecursiveGaussianCoefficients<W> c;
    const W q = static_cast<W>(qd);
    const W q2 = q * q;
    const W q3 = q2 * q;
    c.q = q;
    c.b0 = k(1.57825) + k(2.44413) * q + k(1.4281) * q2 + k(0.422205) * q3;
    c.b1 = k(2.44413) * q + k(2.85619) * q2 + k(1.26661) * q3;
    // The minus sign is kept in b2, so recursionStep can simply add its three terms.
    c.b2 = -(k(1.4281) * q2 + k(1.26661) * q3);
    c.b3 = k(0.422205) * q3;
    c.B = W(1) - (c.b1 + c.b2 + c.b3) / c.b0;
    return c;
}

// The template body lives in this source file, so these two instantiations are what other sources
// can link to.
template RecursiveGaussianCoefficients<float> recursiveGaussianCoefficients<float>(double, bool);
template RecursiveGaussianCoefficients<double> recursiveGaussianCoefficients<double>(double, bool);

// Number of padding positions after the end of a line. Sigma 2 gives floor(12.5) = 12 with
// repeated edges and floor(6.5) = 6 with zeros. The least value must not fall below 3, because the
// backward pass takes its starting state from the last three positions, which must lie beyond the
// line.
int recursiveGaussianMargin(double sigma, bool repeatEdges) {
    const double e = repeatEdges ? std::floor(6.0 * sigma + 0.5) : std::floor(3.0 * sigma + 0.5);
    const int least = repeatEdges ? 10 : 3;
    // Margins beyond any line the image model can hold cannot be allocated.
    if (!(e < 1e9))
        throw BadAllocation();
    // The cast is in range: the negated comparison above let through only values below 1e9 and
    // refuses NaN as well.
    return std::max(least, static_cast<int>(e));
}

namespace {

// Width of the working vectors with and without AVX2, so the lane layout is the same on both
// paths: 8 floats or 4 doubles.
constexpr int kVectorBytes = 32;

// L elements of T, whatever size that makes: 8 lanes of uchar take 8 bytes, 8 lanes of float take
// 32.
template <class T, int L> struct VecOf { typedef T type __attribute__((vector_size(sizeof(T) * L))); };

// Samples to working precision; integers go through int32, which the vector
// units convert directly.
template <class W, int L, class T>
LUSTRANE_INLINE typename VecOf<W, L>::type widen(typename VecOf<T, L>::type s) {
    if constexpr (SampleTraits<T>::isInteger)
        return __builtin_convertvector(__builtin_convertvector(s, typename VecOf<std::int32_t, L>::type),
                                       typename VecOf<W, L>::type);
    else
        return __builtin_convertvector(s, typename VecOf<W, L>::type);
}

// Coefficients as the line loops use them.
template <class W> struct LineCoefficients { W B, b1, b2, b3, b0, invB0; };

// Narrows 32-bit integers that fit T to T by picking their low bytes.
template <class T, int L>
LUSTRANE_INLINE typename VecOf<T, L>::type narrow(typename VecOf<std::int32_t, L>::type v) {
    using Bytes = typename VecOf<uchar, 4 * L>::type;
    // Lists the source byte for each output byte. For a 2-byte T and L = 4 it starts 0, 1, 4, 5,
    // 8, 9, 12, 13, the low halves of four integers on a little-endian machine; the remaining
    // entries are filler.
    Bytes mask;
    for (int j = 0; j < 4 * L; ++j)
        mask[j] =
            static_cast<uchar>(j < L * int(sizeof(T)) ? (j / int(sizeof(T))) * 4 + j % int(sizeof(T)) : 0);
#if defined(__clang__)
    // clang has no variable-mask __builtin_shuffle; the same pick element-wise.
    Bytes picked;
    const Bytes& source = reinterpret_cast<const Bytes&>(v);
    for (int j = 0; j < 4 * L; ++j)
        picked[j] = source[mask[j]];
#else
    const Bytes picked = __builtin_shuffle(reinterpret_cast<Bytes&>(v), mask);
#endif
    typename VecOf<T, L>::type out;
    // Copies only the first L × sizeof(T) bytes, which leaves the filler picks behind.
    std::memcpy(&out, &picked, sizeof(out));
    return out;
}

// Stores a computed value into a sample: integers are rounded half up in double
// precision and clamped to [0, full]; floating-point samples take the value.
template <class T> struct SampleStore {
    template <class W, int L>
    static LUSTRANE_INLINE typename VecOf<T, L>::type vector(typename VecOf<W, L>::type v) {
        if constexpr (SampleTraits<T>::isInteger) {
            // Clamping v to [-0.5, full - 0.5] first gives the same result as
            // clamping v + 0.5 to [0, full], and keeps the compares in W.
            using V = typename VecOf<W, L>::type;
            using VD = typename VecOf<double, L>::type;
            // Adding a scalar to a zero vector spreads it over the lanes.
            const V lo = V{} - W(0.5);
            const V hi = V{} + (W(SampleTraits<T>::full) - W(0.5));
            v = v < lo ? lo : v;
            v = v > hi ? hi : v;
            // After the clamp t is not negative, so the truncating conversion below acts as floor:
            // 12.5 becomes 13.0 and stores 13, 12.4 becomes 12.9 and stores 12.
            const VD t = __builtin_convertvector(v, VD) + 0.5;
            return narrow<T, L>(__builtin_convertvector(t, typename VecOf<std::int32_t, L>::type));
        } else {
            // No rounding and no clamping here, so values outside the nominal range survive.
            return __builtin_convertvector(v, typename VecOf<T, L>::type);
        }
    }
};

// K = NV × L lines whose samples are consecutive in memory (columns, or the
// elements of adjacent pixels): position i of lane k is base[i × step + k].
template <class T, class W, int L> struct ContiguousLanes {
    using V = typename VecOf<W, L>::type;
    T* base;
    std::ptrdiff_t step;

    // Loads vector v of the block at position i: with L = 8, v = 1 covers lanes 8 to 15. The copy
    // goes through memcpy because the address need not be aligned for a vector.
    LUSTRANE_INLINE V load(std::ptrdiff_t i, int v) const {
        typename VecOf<T, L>::type s;
        std::memcpy(&s, base + i * step + v * L, sizeof(s));
        return widen<W, L, T>(s);
    }
    LUSTRANE_INLINE void store(std::ptrdiff_t i, int v, V y) const {
        const typename VecOf<T, L>::type s = SampleStore<T>::template vector<W, L>(y);
        std::memcpy(base + i * step + v * L, &s, sizeof(s));
    }
};

// K lines anywhere: position i of lane k is line[k][i × step]. Lanes past the
// last line repeat it, which writes the same values twice.
template <class T, class W, int L, int K> struct GatheredLanes {
    using V = typename VecOf<W, L>::type;
    T* line[K];
    std::ptrdiff_t step;

    LUSTRANE_INLINE V load(std::ptrdiff_t i, int v) const {
        // Gather the samples as they are and convert them as one vector.
        T s[L];
        for (int l = 0; l < L; ++l)
            s[l] = line[v * L + l][i * step];
        typename VecOf<T, L>::type t;
        std::memcpy(&t, s, sizeof(t));
        return widen<W, L, T>(t);
    }
    LUSTRANE_INLINE void store(std::ptrdiff_t i, int v, V y) const {
        const typename VecOf<T, L>::type s = SampleStore<T>::template vector<W, L>(y);
        for (int l = 0; l < L; ++l)
            line[v * L + l][i * step] = s[l];
    }
};

// One step of the filter, used in both directions. p1 is the output nearest to the current
// position and p3 the farthest. Divide chooses between a true division by b0 and a multiplication
// by its reciprocal, which can differ in the last bits, so switching it can change the results.
template <class W, bool Divide, class V>
LUSTRANE_INLINE V recursionStep(V x, V p1, V p2, V p3, const LineCoefficients<W>& c) {
    const V s = c.b1 * p1 + c.b2 * p2 + c.b3 * p3;
    return c.B * x + (Divide ? s / c.b0 : s * c.invB0);
}

// Blurs one block of K lines of n samples with margin E. buf holds (n + E) × NV
// vectors. The leading padding is never filtered (the forward pass starts in
// its steady state), so only the line and the trailing padding are stored.
template <class W, int L, int NV, bool Divide, class Lanes>
LUSTRANE_INLINE void blurBlock(const Lanes& lanes, int n, int E, bool repeatEdges,
                               const LineCoefficients<W>& c, typename VecOf<W, L>::type* buf) {
    using V = typename VecOf<W, L>::type;
    // The last three outputs of each lane, and the value fed in beyond the end of the line.
    V p1[NV], p2[NV], p3[NV], pad[NV];
#pragma GCC unroll 8
    for (int v = 0; v < NV; ++v) {
        // Since the gain is 1, a long run of a constant value settles at that value. Setting the
        // three earlier outputs to the first sample, or to zero, therefore equals an endless
        // leading padding.
        const V lead = repeatEdges ? lanes.load(0, v) : V{};
        p1[v] = lead;
        p2[v] = lead;
        p3[v] = lead;
        pad[v] = repeatEdges ? lanes.load(n - 1, v) : V{};
    }
    // Forward pass: reads the samples and writes only to buf. The samples stay as they were until
    // the backward pass stores them.
    for (int i = 0; i < n; ++i) {
        V* out = buf + static_cast<std::ptrdiff_t>(i) * NV;
#pragma GCC unroll 8
        for (int v = 0; v < NV; ++v) {
            const V w = recursionStep<W, Divide>(lanes.load(i, v), p1[v], p2[v], p3[v], c);
            out[v] = w;
            p3[v] = p2[v];
            p2[v] = p1[v];
            p1[v] = w;
        }
    }
    const int N = n + E;
    // Runs the filter on into the padding, so the backward pass starts with the tail of the
    // response. With n = 100 and E = 12 these are positions 100 to 111.
    for (int i = n; i < N; ++i) {
        V* out = buf + static_cast<std::ptrdiff_t>(i) * NV;
#pragma GCC unroll 8
        for (int v = 0; v < NV; ++v) {
            const V w = recursionStep<W, Divide>(pad[v], p1[v], p2[v], p3[v], c);
            out[v] = w;
            p3[v] = p2[v];
            p2[v] = p1[v];
            p1[v] = w;
        }
    }
    // Backward: the last three outputs are the forward results there.
#pragma GCC unroll 8
    for (int v = 0; v < NV; ++v) {
        // Backward, the previous output lies at the higher position: the first one to compute is N
        // - 4, so N - 3 goes into p1 and N - 1 into p3.
        p1[v] = buf[static_cast<std::ptrdiff_t>(N - 3) * NV + v];
        p2[v] = buf[static_cast<std::ptrdiff_t>(N - 2) * NV + v];
        p3[v] = buf[static_cast<std::ptrdiff_t>(N - 1) * NV + v];
    }
    // Padding positions have no sample to store to; they only advance the state. With E = 3, N - 4
    // is already n - 1 and this loop does nothing.
    for (int i = N - 4; i >= n; --i) {
        const V* in = buf + static_cast<std::ptrdiff_t>(i) * NV;
#pragma GCC unroll 8
        for (int v = 0; v < NV; ++v) {
            const V y = recursionStep<W, Divide>(in[v], p1[v], p2[v], p3[v], c);
            p3[v] = p2[v];
            p2[v] = p1[v];
            p1[v] = y;
        }
    }
    // Takes its input from buf and not from the samples, so storing in place cannot affect
    // positions still to come.
    for (int i = n - 1; i >= 0; --i) {
        const V* in = buf + static_cast<std::ptrdiff_t>(i) * NV;
#pragma GCC unroll 8
        for (int v = 0; v < NV; ++v) {
            const V y = recursionStep<W, Divide>(in[v], p1[v], p2[v], p3[v], c);
            lanes.store(i, v, y);
            p3[v] = p2[v];
            p2[v] = p1[v];
            p1[v] = y;
        }
    }
}

// Vectors per block: enough independent lanes to hide the latency of the
// recursion, few enough to keep the state in registers.
template <class W> constexpr int kVectorsPerBlock = 4;

// Runs both passes for one combination of sample type, working precision and kind of division. The
// work is cut into blocks of K lines, and the row and column code differ only in how they find
// those lines.
template <class T, class W, bool Divide> struct BlockRunner {
    static constexpr int L = kVectorBytes / static_cast<int>(sizeof(W));
    static constexpr int NV = kVectorsPerBlock<W>;
    // Lines filtered together: 8 × 4 = 32 for float, 4 × 4 = 16 for double.
    static constexpr int K = L * NV;
    using V = typename VecOf<W, L>::type;

    // What the blocks of both passes read in common. The image is borrowed from the caller of run
    // and must outlive the passes.
    struct Pass {
        Image<T>* image;
        LineCoefficients<W> c;
        int E;
        bool repeatEdges;
    };

    // Row pass: line j is channel j % C of row j / C.
    static LUSTRANE_INLINE void rowBlocksImpl(const Pass& p, int firstBlock, int endBlock, V* buf,
                                              const AbortTester& abortTester, std::atomic<long long>& started,
                                              const ProgressSpan& span) {
        Image<T>& image = *p.image;
        const Rect b = image.bounds();
        const int C = image.format.totalChannels;
        const long long lines = static_cast<long long>(b.height()) * C;
        for (int blk = firstBlock; blk < endBlock; ++blk) {
            // Counts the lines begun by the parts together. Relaxed order is enough, as no other
            // data depends on the counter. The last block may add more lines than are left, but
            // done is the count before the addition and stays below lines.
            const long long done = started.fetch_add(K, std::memory_order_relaxed);
            span.report(static_cast<double>(done) / static_cast<double>(lines));
            // Checked before each block and not inside it. Blocks already finished keep their
            // blurred samples, so an abort leaves the image partly filtered.
            if (abortTester.isAborted())
                throw RenderAbortException();
            GatheredLanes<T, W, L, K> lanes;
            lanes.step = image.pixelStride;
            for (int k = 0; k < K; ++k) {
                const long long j = std::min<long long>(static_cast<long long>(blk) * K + k, lines - 1);
                lanes.line[k] = image.rowPtr(b.top + static_cast<int>(j / C)) + j % C;
            }
            blurBlock<W, L, NV, Divide>(lanes, b.width(), p.E, p.repeatEdges, p.c, buf);
        }
    }

    // Column pass: line j is element j of every row.
    static LUSTRANE_INLINE void columnBlocksImpl(const Pass& p, int firstBlock, int endBlock, V* buf,
                                                 const AbortTester& abortTester,
                                                 std::atomic<long long>& started, const ProgressSpan& span) {
        Image<T>& image = *p.image;
        const Rect b = image.bounds();
        // Treats a row as width × totalChannels adjacent elements; padding after them is not
        // touched.
        const long long lines = static_cast<long long>(b.width()) * image.format.totalChannels;
        T* base = image.rowPtr(b.top);
        for (int blk = firstBlock; blk < endBlock; ++blk) {
            const long long done = started.fetch_add(K, std::memory_order_relaxed);
            span.report(static_cast<double>(done) / static_cast<double>(lines));
            if (abortTester.isAborted())
                throw RenderAbortException();
            const long long first = static_cast<long long>(blk) * K;
            // A full block can be loaded straight from the rows. With 33 elements and K = 32,
            // block 1 would reach element 63, past the end of the row, so it goes through gathered
            // lanes that repeat element 32.
            if (first + K <= lines) {
                const ContiguousLanes<T, W, L> lanes{base + first, image.rowStride};
                blurBlock<W, L, NV, Divide>(lanes, b.height(), p.E, p.repeatEdges, p.c, buf);
            } else {
                GatheredLanes<T, W, L, K> lanes;
                lanes.step = image.rowStride;
                for (int k = 0; k < K; ++k)
                    lanes.line[k] = base + std::min<long long>(first + k, lines - 1);
                blurBlock<W, L, NV, Divide>(lanes, b.height(), p.E, p.repeatEdges, p.c, buf);
            }
        }
    }

    // The plain and the AVX2 functions inline the same body, which the compiler then translates
    // once for each instruction set.
    static void rowBlocks(const Pass& p, int first, int end, V* buf, const AbortTester& a,
                          std::atomic<long long>& s, const ProgressSpan& span) {
        rowBlocksImpl(p, first, end, buf, a, s, span);
    }
    static void columnBlocks(const Pass& p, int first, int end, V* buf, const AbortTester& a,
                             std::atomic<long long>& s, const ProgressSpan& span) {
        columnBlocksImpl(p, first, end, buf, a, s, span);
    }
    // May be called only where the processor has AVX2, which run checks. The target adds AVX2 but
    // not fused multiply-adds, which would round differently.
    __attribute__((target("avx2"))) static void rowBlocksAvx2(const Pass& p, int first, int end, V* buf,
                                                              const AbortTester& a, std::atomic<long long>& s,
                                                              const ProgressSpan& span) {
        rowBlocksImpl(p, first, end, buf, a, s, span);
    }
    __attribute__((target("avx2"))) static void columnBlocksAvx2(const Pass& p, int first, int end, V* buf,
                                                                 const AbortTester& a,
                                                                 std::atomic<long long>& s,
                                                                 const ProgressSpan& span) {
        columnBlocksImpl(p, first, end, buf, a, s, span);
    }

    // Work lines for the parts that run at once, lent out one set per part.
    class LineSets {
    public:
        // Cuts one allocation into count sets of the given number of vectors. The indices are
        // pushed in falling order, so set 0 is lent first.
        LineSets(std::size_t vectors, int count)
            : m_vectors(vectors), m_storage(new V[vectors * static_cast<std::size_t>(count)]) {
            for (int i = count - 1; i >= 0; --i)
                m_free.push_back(i);
        }
        // Holds one set for the life of a part. The destructor gives it back even when an abort
        // leaves the part by exception.
        struct Lease {
            LineSets& sets;
            int index = -1;
            std::unique_ptr<V[]> own;
            V* lines = nullptr;
            explicit Lease(LineSets& s) : sets(s) {
                {
                    // Held only while an index is taken; the fallback allocation below runs
                    // outside the lock.
                    std::lock_guard<std::mutex> lock(sets.m_mutex);
                    if (!sets.m_free.empty()) {
                        index = sets.m_free.back();
                        sets.m_free.pop_back();
                    }
                }
                if (index >= 0) {
                    lines = sets.m_storage.get() + sets.m_vectors * static_cast<std::size_t>(index);
                } else { // more parts at once than the pool has threads: not expected
                    own.reset(new V[sets.m_vectors]);
                    lines = own.get();
                }
            }
            ~Lease() {
                // Index -1 means the lease has its own buffer, which own frees.
                if (index >= 0) {
                    std::lock_guard<std::mutex> lock(sets.m_mutex);
                    // Needs no allocation: the constructor already grew m_free to hold the full
                    // number of indices, and pop_back keeps that capacity.
                    sets.m_free.push_back(index);
                }
            }
            // A copy would give the same index back twice, and two parts could then write to the
            // same work lines.
            Lease(const Lease&) = delete;
            Lease& operator=(const Lease&) = delete;
        };

    private:
        std::size_t m_vectors;
        std::unique_ptr<V[]> m_storage;
        // Guards m_free alone; the storage pointer and the set size stay fixed after construction.
        std::mutex m_mutex;
        std::vector<int> m_free;
    };

    // Row pass over the whole image, then column pass, in parallel blocks.
    static void run(Image<T>& image, const RecursiveGaussianCoefficients<W>& rc, int E, bool repeatEdges,
                    const AbortTester& abortTester, ProgressUpdateSink* sink, double from, double to,
                    int partCount) {
        const Rect b = image.bounds();
        const int C = image.format.totalChannels;
        // The inner braces must follow the field order of LineCoefficients: B, b1, b2, b3, b0,
        // invB0.
        Pass p{&image, {rc.B, rc.b1, rc.b2, rc.b3, rc.b0, W(1) / rc.b0}, E, repeatEdges};
        // Rounds up so that a partial block counts: 33 lines with K = 32 give (33 + 31) / 32 = 2.
        const int rowBlockCount = static_cast<int>((static_cast<long long>(b.height()) * C + K - 1) / K);
        const int columnBlockCount = static_cast<int>((static_cast<long long>(b.width()) * C + K - 1) / K);
        // Several parts per thread keep every thread busy when the pool is shared;
        // the work lines are per running part, not per part.
        const int threads = ParallelParts::defaultPartCount();
        int parts = partCount > 0 ? partCount : 4 * threads;
        // More parts than blocks would be of no use. With 8 threads the default is 32 parts; if
        // the longer pass has 20 blocks, 20 remain.
        parts = std::max(1, std::min(parts, std::max(rowBlockCount, columnBlockCount)));
        const int lineSets = std::min(parts, threads + 2);

        // Every work line is allocated before the first sample is written.
        const std::size_t lineVectors =
            static_cast<std::size_t>(std::max(b.width(), b.height()) + static_cast<std::size_t>(E)) * NV;
        // A set fits the longer side, so it serves both passes. An image of 100 × 60 with E = 12
        // and NV = 4 needs (100 + 12) × 4 = 448 vectors per set.
        LineSets sets(lineVectors, lineSets);

        ParallelProgress progress(sink);
        // Each pass gets half of the progress range: from 0 to 1, the rows report 0 to 0.5 and the
        // columns 0.5 to 1.
        const double m = (from + to) / 2.0;
        const ProgressSpan rowSpan{&progress, from, m};
        const ProgressSpan columnSpan{&progress, m, to};
        progress.report(from);
        if (abortTester.isAborted())
            throw RenderAbortException();

        const bool avx2 = simd::allows(simd::CpuLevel::Avx2);
        std::atomic<long long> started{0};
        // The rectangles here are only index ranges: left is the first block and right the end,
        // exclusive.
        ParallelParts::forEachRect(splitIndexRange(0, rowBlockCount, parts), [&](const Rect& r) {
            const typename LineSets::Lease lease(sets);
            (avx2 ? rowBlocksAvx2 : rowBlocks)(p, r.left, r.right, lease.lines, abortTester, started,
                                               rowSpan);
        });
        // The row pass must be complete here: the columns read the samples it stored, and the
        // count starts again for the second half of the progress.
        started = 0;
        ParallelParts::forEachRect(splitIndexRange(0, columnBlockCount, parts), [&](const Rect& r) {
            const typename LineSets::Lease lease(sets);
            (avx2 ? columnBlocksAvx2 : columnBlocks)(p, r.left, r.right, lease.lines, abortTester, started,
                                                     columnSpan);
        });
    }
};

// The recursive path; W is the working precision, singleConstants selects the
// single-precision polynomial constants and Divide the division by b0.
template <class T, class W, bool Divide, class I>
VTResult recursiveBlur(I& image, double sigma, bool singleConstants, const AbortTester& abortTester,
                       bool repeatEdges, ProgressUpdateSink* sink, double from, double to, int partCount) {
    const Rect b = image.bounds();
    // An image under 4 pixels in either direction is left as it is and reported as done, before
    // the margin is worked out or memory is requested.
    if (b.width() < 4 || b.height() < 4)
        return kResultDone;
    const RecursiveGaussianCoefficients<W> c = recursiveGaussianCoefficients<W>(sigma, singleConstants);
    const int E = recursiveGaussianMargin(sigma, repeatEdges);
    BlockRunner<T, W, Divide>::run(image, c, E, repeatEdges, abortTester, sink, from, to, partCount);
    // Aborts and failed allocations leave as exceptions, so this path returns no other code.
    return kResultDone;
}

enum class Path { Nothing, Direct, Recursive };

Path choosePath(double sigma) {
    // Written as a negated comparison so that NaN, like negative values, means no blur.
    if (!(sigma >= 0.01))
        return Path::Nothing;
    // Sigma 0.5 itself goes to the recursion, so the coefficient formula sees no smaller value.
    return sigma < 0.5 ? Path::Direct : Path::Recursive;
}

} // namespace

VTResult recursiveGaussianBlur8(SingleChannelImage<uchar>& image, double sigma,
                                const AbortTester& abortTester, bool repeatEdges, ProgressUpdateSink* sink,
                                double from, double to, int partCount) {
    switch (choosePath(sigma)) {
    case Path::Nothing:
        return kResultDone;
    case Path::Direct:
        return smallGaussianBlur8(SmallGaussianKernel::forSigma(sigma), image, abortTester, repeatEdges, sink,
                                  from, to, partCount);
    case Path::Recursive:
        break;
    }
    // Single planes of 8 bits work in float and multiply by the reciprocal of b0.
    return recursiveBlur<uchar, float, false>(image, sigma, true, abortTester, repeatEdges, sink, from, to,
                                              partCount);
}

VTResult recursiveGaussianBlur16(SingleChannelImage<ushort>& image, double sigma,
                                 const AbortTester& abortTester, bool repeatEdges, ProgressUpdateSink* sink,
                                 double from, double to, int partCount) {
    switch (choosePath(sigma)) {
    case Path::Nothing:
        return kResultDone;
    case Path::Direct:
        return smallGaussianBlur16(SmallGaussianKernel::forSigma(sigma), image, abortTester, repeatEdges,
                                   sink, from, to, partCount);
    case Path::Recursive:
        break;
    }
    // Same arithmetic as for 8 bits; only the sample type and its clamping limit differ.
    return recursiveBlur<ushort, float, false>(image, sigma, true, abortTester, repeatEdges, sink, from, to,
                                               partCount);
}

VTResult recursiveGaussianBlurFloat(SingleChannelImage<float>& image, double sigma,
                                    const AbortTester& abortTester, bool repeatEdges,
                                    ProgressUpdateSink* sink, double from, double to, int partCount) {
    switch (choosePath(sigma)) {
    case Path::Nothing:
        return kResultDone;
    case Path::Direct:
        return smallGaussianBlurFloat(SmallGaussianKernel::forSigma(sigma), image, abortTester, repeatEdges,
                                      sink, from, to, partCount);
    case Path::Recursive:
        break;
    }
    // Float samples are stored as computed, without rounding or clamping.
    return recursiveBlur<float, float, false>(image, sigma, true, abortTester, repeatEdges, sink, from, to,
                                              partCount);
}

VTResult recursiveGaussianBlurDouble(SingleChannelImage<double>& image, double sigma,
                                     const AbortTester& abortTester, bool repeatEdges,
                                     ProgressUpdateSink* sink, double from, double to, int partCount) {
    switch (choosePath(sigma)) {
    case Path::Nothing:
        return kResultDone;
    case Path::Direct:
        return smallGaussianBlurDouble(SmallGaussianKernel::forSigma(sigma), image, abortTester, repeatEdges,
                                       sink, from, to, partCount);
    case Path::Recursive:
        break;
    }
    // Works in double but with constants rounded to float, so its results differ slightly from
    // those of full double constants.
    return recursiveBlur<double, double, false>(image, sigma, true, abortTester, repeatEdges, sink, from, to,
                                                partCount);
}

VTResult recursiveGaussianBlurImage8(Image<uchar>& image, double sigma, const AbortTester& abortTester,
                                     bool repeatEdges, ProgressUpdateSink* sink, double from, double to,
                                     int partCount) {
    switch (choosePath(sigma)) {
    case Path::Nothing:
        return kResultDone;
    case Path::Direct:
        return smallGaussianBlurImage8(SmallGaussianKernel::forSigma(sigma), image, abortTester, repeatEdges,
                                       sink, from, to, partCount);
    case Path::Recursive:
        break;
    }
    // Images with several channels work in double, with unrounded constants and a true division.
    // The same samples blurred as a single plane can therefore round differently, so the two
    // variants are not interchangeable bit for bit.
    return recursiveBlur<uchar, double, true>(image, sigma, false, abortTester, repeatEdges, sink, from, to,
                                              partCount);
}

VTResult recursiveGaussianBlurImage16(Image<ushort>& image, double sigma, const AbortTester& abortTester,
                                      bool repeatEdges, ProgressUpdateSink* sink, double from, double to,
                                      int partCount) {
    switch (choosePath(sigma)) {
    case Path::Nothing:
        return kResultDone;
    case Path::Direct:
        return smallGaussianBlurImage16(SmallGaussianKernel::forSigma(sigma), image, abortTester, repeatEdges,
                                        sink, from, to, partCount);
    case Path::Recursive:
        break;
    }
    // Same choice of precision and division as the 8-bit image variant.
    return recursiveBlur<ushort, double, true>(image, sigma, false, abortTester, repeatEdges, sink, from, to,
                                               partCount);
}

} // namespace lustrane
