// Distance transform and mask components on generated 6000 × 4000 masks, with
// OpenCV on the same masks as the yardstick when it is installed.
#include "BenchImages.h"

#include "image/MaskComponents.h"
#include "image/distance/DistanceTransform.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#if LUSTRANE_HAVE_OPENCV
#include <opencv2/core.hpp>
#include <opencv2/imgproc.hpp>
#endif

namespace lustrane::bench {
namespace {

// A large blob with a wavy, soft edge about 8 pixels wide.
const Mask8& softShape() {
    static const auto mask = [] {
        auto m = std::make_unique<Mask8>(Rect(0, 0, kWidth, kHeight));
        const double cx = kWidth * 0.5, cy = kHeight * 0.5;
        for (int y = 0; y < kHeight; ++y) {
            uchar* row = m->rowPtr(y);
            for (int x = 0; x < kWidth; ++x) {
                const double dx = x - cx, dy = y - cy;
                // The radius swings between 1320 and 1680 in five lobes, so the blob stays inside
                // the picture, whose centre is 2000 pixels from the top and bottom.
                const double r = 1500.0 + 180.0 * std::sin(5.0 * std::atan2(dy, dx));
                // Coverage is 0.5 on the outline and reaches 1 four pixels inside and 0 four
                // pixels outside, measured along the radius. Two pixels outside it is 0.25, stored
                // as 64.
                const double c = std::clamp(0.5 - (std::sqrt(dx * dx + dy * dy) - r) / 8.0, 0.0, 1.0);
                row[x] = static_cast<uchar>(c * 255.0 + 0.5);
            }
        }
        return m;
    }();
    return *mask;
}

// Blobs of thresholded value noise, some tens of thousands of pieces.
const Mask8& speckles() {
    static const auto mask = [] {
        const int cell = 12;
        // The interpolation below reads one lattice point to the right and one below, and 4000 is
        // no multiple of 12. The last row lies in cell 333 and reads lattice row 334, the last of
        // the 335 allocated.
        const int gw = kWidth / cell + 2, gh = kHeight / cell + 2;
        std::vector<float> lattice(static_cast<std::size_t>(gw) * gh);
        // A fixed, non-zero seed gives the same speckles in each run; zero would stay zero under
        // the shifts.
        std::uint64_t s = 0x2545F4914F6CDD1Dull;
        for (float& v : lattice) {
            s ^= s << 13;
            s ^= s >> 7;
            s ^= s << 17;
            v = static_cast<float>((s >> 11) % 10000) / 10000.0f;
        }
        auto m = std::make_unique<Mask8>(Rect(0, 0, kWidth, kHeight));
        for (int y = 0; y < kHeight; ++y) {
            uchar* row = m->rowPtr(y);
            const int gy = y / cell;
            const float fy = static_cast<float>(y % cell) / cell;
            for (int x = 0; x < kWidth; ++x) {
                const int gx = x / cell;
                const float fx = static_cast<float>(x % cell) / cell;
                const float* a = &lattice[static_cast<std::size_t>(gy) * gw + gx];
                // Bilinear blend of the four lattice points around the pixel, with fx and fy as
                // the position within the cell. This makes the values change smoothly, so that the
                // threshold cuts out blobs and not single pixels.
                const float v =
                    (a[0] * (1 - fx) + a[1] * fx) * (1 - fy) + (a[gw] * (1 - fx) + a[gw + 1] * fx) * fy;
                // Kept pixels get values from 40 to 95 and the rest 0, so a test for non-zero
                // recovers the blobs exactly.
                row[x] = v > 0.72f ? static_cast<uchar>(40 + 200 * (v - 0.72f)) : 0;
            }
        }
        return m;
    }();
    return *mask;
}

// A subclass as the effects write them: one float per pixel, far pixels at ±max.
// Each hook writes its own pixel only, so the bands may run on all cores.
class FieldDistanceTransform : public DistanceTransform<uchar, double> {
public:
    // Keeps a reference to out, which must outlive the transform and cover the pixels that the
    // hooks are called for.
    FieldDistanceTransform(FieldFloat& out, bool concurrent) : m_out(out) { setConcurrentHooks(concurrent); }
    void setDistance(const IntPoint& p, const Point&, double d) override {
        m_out.at(p.x, p.y) = static_cast<float>(d);
    }
    // Far pixels get the limit itself with a sign, negative inside and positive outside.
    void setFarInside(const IntPoint& p) override { m_out.at(p.x, p.y) = static_cast<float>(-m_maxDistance); }
    void setFarOutside(const IntPoint& p) override { m_out.at(p.x, p.y) = static_cast<float>(m_maxDistance); }

private:
    FieldFloat& m_out;
};

// Outlives the single benchmark run, so that the run with the larger maximum can look up the time
// of the one at 50.
std::map<double, double>& distanceSeconds() {
    static std::map<double, double> s;
    return s;
}

void configure(benchmark::internal::Benchmark* b) {
    b->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(0.5);
}

// Ours and the OpenCV rows both take their case name from here, which is what lets
// printComparisons pair them: "ours|distance 8-bit max 50" with "anchor|distance 8-bit max 50|"
// and the call.
std::string distanceRow(double maxDistance) {
    return "distance 8-bit max " + std::to_string(static_cast<int>(maxDistance));
}

// Ours over the soft shape, its bands on the pool when concurrent, as the bench row named.
void timeDistance(benchmark::State& state, double maxDistance, bool concurrent, const std::string& row) {
    // Built on first use, before the timer starts, so generating the shape is not part of the
    // row's time.
    const Mask8& mask = softShape();
    // The output belongs to the caller: touched once here, not in the first timed call.
    FieldFloat out(mask.bounds());
    out.fill(0.0f);
    DummyAbortTester noAbort;
    struct NullSink : ProgressUpdateSink {
        void update(double) override {}
    } sink;
    RowTimer timer(state, "ours|" + row);
    for (auto _ : state) {
        // A new transform per iteration, so its construction and initialize count towards the time
        // as they would for a single use.
        FieldDistanceTransform t(out, concurrent);
        t.initialize(mask, maxDistance, mask.bounds(), 127.5);
        t.compute(noAbort, &sink);
        benchmark::DoNotOptimize(out.data());
    }
}

// Ours on the calling thread alone, for the share that the bands gain.
void runDistanceOneThread(benchmark::State& state, double maxDistance) {
    timeDistance(state, maxDistance, false, distanceRow(maxDistance) + ", 1 thread");
}

void runDistance(benchmark::State& state, double maxDistance) {
    const auto start = std::chrono::steady_clock::now();
    timeDistance(state, maxDistance, true, distanceRow(maxDistance));
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    if (state.iterations() > 0)
        distanceSeconds()[maxDistance] = seconds / static_cast<double>(state.iterations());
    // Cost must follow the window's pixels, not pixels × distance: the time
    // factor per doubling of the maximum distance.
    const auto& d = distanceSeconds();
    // Needs the result at 50, which registerAll registers first. If a filter leaves that benchmark
    // out, both counters are simply missing.
    if (maxDistance > 50 && d.count(50.0)) {
        const double ratio = d.at(maxDistance) / d.at(50.0);
        state.counters["time vs max 50"] = ratio;
        // From 50 to 200 the maximum doubles log2(4) = 2 times, so a time ratio of 1.21 means a
        // factor of 1.1 per doubling. Cost proportional to the distance would give 2.
        state.counters["per doubling"] = std::pow(ratio, 1.0 / std::log2(maxDistance / 50.0));
    }
}

void runComponents(benchmark::State& state) {
    const Mask8& mask = speckles();
    DummyAbortTester noAbort;
    std::int32_t pieces = 0;
    {
        // The inner block ends the timer before the counter below is set.
        RowTimer timer(state, "ours|components of speckles");
        for (auto _ : state) {
            MaskComponents record;
            std::int32_t result = 0;
            splitMaskToComponents8(record, &result, noAbort, nullptr, 0, mask, 0, 1.0);
            pieces = record.componentCount;
            benchmark::DoNotOptimize(record.labels.get());
        }
    }
    state.counters["pieces"] = pieces;
}

#if LUSTRANE_HAVE_OPENCV
cv::Mat cvView(const Mask8& mask) {
    return cv::Mat(mask.height(), mask.width(), CV_8UC1, const_cast<uchar*>(mask.data()),
                   static_cast<size_t>(mask.buffer.rowBytes));
}

int cores() {
    const unsigned n = std::thread::hardware_concurrency();
    return n > 0 ? static_cast<int>(n) : 1;
}

// maxDistance only selects the row to compare with: the OpenCV call takes no limit, so its work is
// the same for 50 and 200.
void runCvDistance(benchmark::State& state, double maxDistance, int threads, bool bothSides) {
    cv::setNumThreads(threads);
    cv::Mat inside, outside;
    // Values of 128 and more become 255 and the rest 0. Both masks are made before the timer
    // starts, so the row times the transform alone.
    cv::threshold(cvView(softShape()), inside, 127, 255, cv::THRESH_BINARY);
    cv::bitwise_not(inside, outside);
    const std::string call = std::string("cv::distanceTransform") + (bothSides ? " x2 (signed)" : "") +
                             (threads == 1 ? ", 1 thread" : ", all cores");
    RowTimer timer(state, "anchor|" + distanceRow(maxDistance) + "|" + call);
    // A fresh output per call, as ours makes its working images per call.
    for (auto _ : state) {
        cv::Mat dIn, dOut;
        // OpenCV measures the distance to the nearest zero pixel, so this call fills the inside
        // with distances to the outside. A signed field needs the inverted mask as well, which is
        // the second call.
        cv::distanceTransform(inside, dOut, cv::DIST_L2, cv::DIST_MASK_PRECISE);
        if (bothSides)
            cv::distanceTransform(outside, dIn, cv::DIST_L2, cv::DIST_MASK_PRECISE);
        benchmark::ClobberMemory();
    }
}

void runCvComponents(benchmark::State& state, int threads) {
    cv::setNumThreads(threads);
    cv::Mat binary;
    // Any non-zero value counts as foreground; the speckles are at least 40 where they are set.
    cv::threshold(cvView(speckles()), binary, 0, 255, cv::THRESH_BINARY);
    int n = 0;
    {
        RowTimer timer(state, std::string("anchor|components of speckles|cv::connectedComponents 8-way") +
                                  (threads == 1 ? ", 1 thread" : ", all cores"));
        // A fresh label image per call, as the split makes one per call.
        for (auto _ : state) {
            cv::Mat labels;
            // With 8-way connection pixels that touch only at a corner belong to one piece. The
            // return value counts the background label too, hence n - 1 in the counter.
            n = cv::connectedComponents(binary, labels, 8, CV_32S);
            benchmark::ClobberMemory();
        }
    }
    state.counters["pieces"] = n - 1;
}
#endif

void registerAll() {
    for (const double maxDistance : {50.0, 200.0}) {
        const std::string name = "Distance/8bit/max" + std::to_string(static_cast<int>(maxDistance));
        configure(benchmark::RegisterBenchmark(name.c_str(),
                                               [=](benchmark::State& s) { runDistance(s, maxDistance); }));
        configure(benchmark::RegisterBenchmark(
            (name + "/1thread").c_str(), [=](benchmark::State& s) { runDistanceOneThread(s, maxDistance); }));
#if LUSTRANE_HAVE_OPENCV
        // 0 stands for all cores and is replaced by cores() when the benchmark runs. With the
        // one-sided and two-sided variants this makes four OpenCV benchmarks per maximum distance.
        for (const int threads : {1, 0}) {
            for (const bool both : {false, true}) {
                const std::string cvName = name + "/cv_distanceTransform" + (both ? "_x2" : "") +
                                           (threads == 1 ? "/1thread" : "/allcores");
                configure(benchmark::RegisterBenchmark(cvName.c_str(), [=](benchmark::State& s) {
                    runCvDistance(s, maxDistance, threads == 0 ? cores() : 1, both);
                }));
            }
        }
#endif
    }
    configure(benchmark::RegisterBenchmark("Mask/components/speckled", runComponents));
#if LUSTRANE_HAVE_OPENCV
    for (const int threads : {1, 0}) {
        const std::string cvName = std::string("Mask/components/speckled/cv_connectedComponents") +
                                   (threads == 1 ? "/1thread" : "/allcores");
        configure(benchmark::RegisterBenchmark(
            cvName.c_str(), [=](benchmark::State& s) { runCvComponents(s, threads == 0 ? cores() : 1); }));
    }
#endif
}

// Its initialisation registers this file's benchmarks before main begins.
const bool registered = (registerAll(), true);

} // namespace
} // namespace lustrane::bench
