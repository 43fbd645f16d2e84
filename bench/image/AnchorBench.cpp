// Other libraries on the same generated pixels, all cores, for the comparison table.
#include "BenchImages.h"

#include <string>
#include <thread>

#if LUSTRANE_HAVE_VIPS
#include <vips/vips.h>
#endif
#if LUSTRANE_HAVE_OPENCV
#include <opencv2/core.hpp>
#include <opencv2/imgproc.hpp>
#endif

namespace lustrane::bench {
namespace {

[[maybe_unused]] std::string sigmaName(double sigma) {
    // The cast drops the fraction, so 10.0 becomes "s=10". BlurBench.cpp builds the same text for
    // our own rows and printComparisons pairs rows by comparing it, so the two spellings have to
    // change together.
    return "s=" + std::to_string(static_cast<int>(sigma));
}

[[maybe_unused]] int cores() {
    const unsigned n = std::thread::hardware_concurrency();
    // hardware_concurrency may return 0 when the count is unknown; 1 is then used as the thread
    // count.
    return n > 0 ? static_cast<int>(n) : 1;
}

// Wall time is measured because the work is spread over worker threads, whose CPU time the calling
// thread's clock would not show. Only the library branches call this, hence maybe_unused for a
// build with neither library.
[[maybe_unused]] void configure(benchmark::internal::Benchmark* b) {
    b->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(0.5);
}

#if LUSTRANE_HAVE_VIPS
bool startVips() {
    // The static runs the start-up once, at the first vips benchmark, and keeps the outcome: after
    // a failure each later call returns false without a new attempt.
    static const bool ok = [] {
        if (VIPS_INIT("bench_image") != 0)
            return false;
        vips_concurrency_set(cores());
        vips_cache_set_max(0); // every iteration computes
        return true;
    }();
    return ok;
}

template <class T>
VipsImage* vipsView(const Image<T>& image) {
    // One-byte samples map to UCHAR and anything else to USHORT, so T has to be uchar or ushort.
    // vips does not copy the pixels, so the image must outlive the view; the static sources do.
    const VipsBandFormat format = sizeof(T) == 1 ? VIPS_FORMAT_UCHAR : VIPS_FORMAT_USHORT;
    return vips_image_new_from_memory(image.data(), size_t(image.buffer.rowBytes) * image.height(),
                                      image.width(), image.height(), 3, format);
}

// Runs op on a view of the source and writes the result to memory, which
// makes vips evaluate the whole image.
template <class T, class Op>
void runVips(benchmark::State& state, const std::string& row, Op op) {
    if (!startVips()) {
        state.SkipWithError("vips did not start");
        return;
    }
    // Asking for the source here, before the timer exists, keeps its generation on first use out
    // of the measured time.
    VipsImage* in = vipsView(sourceRgb<T>());
    RowTimer timer(state, row);
    for (auto _ : state) {
        VipsImage* out = nullptr;
        if (op(in, &out) != 0) {
            state.SkipWithError(vips_error_buffer());
            break;
        }
        size_t size = 0;
        void* pixels = vips_image_write_to_memory(out, &size);
        benchmark::DoNotOptimize(pixels);
        // The buffer comes from GLib's allocator and belongs to the caller, so g_free releases it.
        // Dropping out as well ends the pipeline, so that iterations do not pile up whole images.
        g_free(pixels);
        g_object_unref(out);
    }
    g_object_unref(in);
}
#endif

#if LUSTRANE_HAVE_OPENCV
template <class T>
cv::Mat cvView(const Image<T>& image) {
    const int type = sizeof(T) == 1 ? CV_8UC3 : CV_16UC3;
    // The Mat neither copies nor owns the pixels. Its constructor wants a non-const pointer, hence
    // the cast, which holds as long as the view is used as an input only.
    return cv::Mat(image.height(), image.width(), type, const_cast<T*>(image.data()),
                   size_t(image.buffer.rowBytes));
}
#endif

// Resizing to 1/divisor, the case shared by the kinds of our rows.
void registerResizeAnchors() {
    for (int divisor : {2, 4, 8})
        for (int depth : {8, 16}) {
            // With depth 8 and divisor 4 the full row name is "anchor|resample 8-bit RGB
            // 1/4|vips_resize". The key names no kind, so printComparisons sets it beside each
            // kind of ours.
            [[maybe_unused]] const std::string key =
                "|resample " + std::to_string(depth) + "-bit RGB 1/" + std::to_string(divisor) + "|";
            [[maybe_unused]] const std::string suffix = std::to_string(depth) + "/1/" + std::to_string(divisor);
#if LUSTRANE_HAVE_VIPS
            configure(benchmark::RegisterBenchmark(("vips_resize" + suffix).c_str(), [=](benchmark::State& s) {
                auto op = [=](VipsImage* in, VipsImage** out) {
                    return vips_resize(in, out, 1.0 / divisor, nullptr);
                };
                // depth is a run-time value while the sample type is a template argument, so the
                // choice is made here, once per run and outside the loop.
                if (depth == 8)
                    runVips<uchar>(s, "anchor" + key + "vips_resize", op);
                else
                    runVips<ushort>(s, "anchor" + key + "vips_resize", op);
            }));
#endif
#if LUSTRANE_HAVE_OPENCV
            for (int interpolation : {cv::INTER_AREA, cv::INTER_LANCZOS4}) {
                const std::string name =
                    interpolation == cv::INTER_AREA ? "cv::resize INTER_AREA" : "cv::resize INTER_LANCZOS4";
                configure(benchmark::RegisterBenchmark(
                    ((interpolation == cv::INTER_AREA ? "cv_resize_area" : "cv_resize_lanczos4") + suffix).c_str(),
                    [=](benchmark::State& s) {
                        // OpenCV's thread count is global and other benchmarks change it, so it is
                        // set again at the start of each run.
                        cv::setNumThreads(cores());
                        const cv::Mat in = depth == 8 ? cvView(sourceRgb8()) : cvView(sourceRgb16());
                        // Allocated at the final size, 1500 x 1000 for divisor 4, so resize finds
                        // a fitting output and need not allocate in the loop.
                        cv::Mat out(kHeight / divisor, kWidth / divisor, in.type());
                        RowTimer timer(s, "anchor" + key + name);
                        for (auto _ : s) {
                            cv::resize(in, out, out.size(), 0, 0, interpolation);
                            benchmark::ClobberMemory();
                        }
                    }));
            }
#endif
        }
}

void registerAll() {
    registerResizeAnchors();
    for (double sigma : {2.0, 10.0, 50.0}) {
        for (int depth : {8, 16}) {
            // A 16-bit pass at sigma 50 costs the anchors tens of seconds and is no target row.
            if (depth == 16 && sigma > 10.0)
                continue;
            [[maybe_unused]] const std::string key =
                "|recursive blur " + std::to_string(depth) + "-bit RGB " + sigmaName(sigma) + "|";
#if LUSTRANE_HAVE_VIPS
            configure(benchmark::RegisterBenchmark(
                ("vips_gaussblur" + std::to_string(depth) + "/" + sigmaName(sigma)).c_str(),
                [=](benchmark::State& s) {
                    auto op = [=](VipsImage* in, VipsImage** out) { return vips_gaussblur(in, out, sigma, nullptr); };
                    if (depth == 8)
                        runVips<uchar>(s, "anchor" + key + "vips_gaussblur", op);
                    else
                        runVips<ushort>(s, "anchor" + key + "vips_gaussblur", op);
                }));
#endif
#if LUSTRANE_HAVE_OPENCV
            configure(benchmark::RegisterBenchmark(
                ("cv_GaussianBlur" + std::to_string(depth) + "/" + sigmaName(sigma)).c_str(),
                [=](benchmark::State& s) {
                    cv::setNumThreads(cores());
                    const cv::Mat in = depth == 8 ? cvView(sourceRgb8()) : cvView(sourceRgb16());
                    // Left empty: the first blur allocates it, and later iterations reuse it
                    // because size and type stay the same.
                    cv::Mat out;
                    RowTimer timer(s, "anchor" + key + "cv::GaussianBlur");
                    for (auto _ : s) {
                        // A size of (0, 0) lets OpenCV derive the kernel size from sigma, so the
                        // kernel grows with it.
                        cv::GaussianBlur(in, out, cv::Size(0, 0), sigma, sigma, cv::BORDER_REPLICATE);
                        benchmark::ClobberMemory();
                    }
                }));
#endif
        }
    }
}

// Initialising this constant runs registerAll before main, so the benchmarks are known by the time
// main starts them. The comma expression only supplies a value to store.
const bool registered = (registerAll(), true);

} // namespace
} // namespace lustrane::bench
