// Reading and writing a 6000 × 4000 JPEG and 16-bit TIFF, beside djpeg, cjpeg
// and tiffcp on the same files (libjpeg-turbo-progs, libtiff-tools). Each
// benchmark reports megapixels per second and, when the tool is installed,
// tool_ms and ratio (our time ÷ the tool's; below 1.3 is the target).

#include "app/ImageIO.h"

#include <benchmark/benchmark.h>

#include <QDir>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <random>

using namespace lustrane;

namespace {

constexpr int kWidth = 6000;
constexpr int kHeight = 4000;

struct Files {
    QTemporaryDir dir;
    QString jpeg, tiff16, ppm;
    std::shared_ptr<VTImageBuffer> rgb8, rgb16;

    Files() {
        rgb8 = std::make_shared<VTImageBuffer>(Rect(0, 0, kWidth, kHeight), 1, 3);
        rgb16 = std::make_shared<VTImageBuffer>(Rect(0, 0, kWidth, kHeight), 2, 3);
        std::mt19937 rng(1);
        for (int y = 0; y < kHeight; ++y) {
            uchar* r8 = rgb8->pixelAddress(0, y);
            auto* r16 = reinterpret_cast<std::uint16_t*>(rgb16->pixelAddress(0, y));
            for (int x = 0; x < kWidth; ++x)
                for (int c = 0; c < 3; ++c) {
                    // Gradients with a little grain, like a photograph.
                    const int v = (x * 180 / kWidth + y * 60 / kHeight + c * 20) + int(rng() % 9);
                    r8[x * 3 + c] = uchar(std::min(255, v));
                    r16[x * 3 + c] = std::uint16_t(std::min(32768, v * 128 + int(rng() % 64)));
                }
        }
        jpeg = dir.filePath("bench.jpg");
        tiff16 = dir.filePath("bench16.tif");
        ppm = dir.filePath("bench.ppm");
        ImageFileInfo info;
        ImageIO::writeFile(jpeg, *rgb8, PixelFormat::rgb(), info, 0.9f);
        info.bitsPerSample = 16;
        ImageIO::writeFile(tiff16, *rgb16, PixelFormat::rgb(), info, 0.9f);
        run(QString("djpeg -outfile '%1' '%2'").arg(ppm, jpeg), true);
    }

    static double run(const QString& command, bool quiet = false) {
        const auto start = std::chrono::steady_clock::now();
        const int rc = std::system((command + " > /dev/null 2>&1").toLocal8Bit().constData());
        const double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
        if (rc != 0 && !quiet)
            return -1;
        return ms;
    }
};

Files& files() {
    static Files f;
    return f;
}

bool haveTool(const char* name) { return !QStandardPaths::findExecutable(name).isEmpty(); }

// The tool's best of three runs.
double toolMs(const QString& command) {
    double best = 1e300;
    for (int i = 0; i < 3; ++i) {
        const double ms = Files::run(command);
        if (ms < 0)
            return -1;
        best = std::min(best, ms);
    }
    return best;
}

template <class F>
void measure(benchmark::State& state, F body, const char* tool, const QString& command) {
    double bestMs = 1e300;
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        body();
        bestMs = std::min(bestMs,
                          std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count());
    }
    state.counters["MP/s"] = benchmark::Counter(double(kWidth) * kHeight / 1e6, benchmark::Counter::kIsIterationInvariantRate);
    if (haveTool(tool)) {
        const double t = toolMs(command);
        if (t > 0) {
            state.counters["tool_ms"] = t;
            state.counters["ratio"] = bestMs / t;
        }
    }
}

void BM_JpegRead(benchmark::State& state) {
    Files& f = files();
    measure(
        state,
        [&] {
            ImageIO io;
            io.readImage(f.jpeg);
            benchmark::DoNotOptimize(io.currentImageBuffer()->data);
        },
        "djpeg", QString("djpeg -outfile /dev/null '%1'").arg(f.jpeg));
}

void BM_JpegWrite(benchmark::State& state) {
    Files& f = files();
    const QString out = f.dir.filePath("out.jpg");
    const QString toolOut = f.dir.filePath("tool.jpg");
    measure(
        state, [&] { ImageIO::writeFile(out, *f.rgb8, PixelFormat::rgb(), ImageFileInfo(), 0.9f); }, "cjpeg",
        QString("cjpeg -quality 90 -outfile '%1' '%2'").arg(toolOut, f.ppm));
}

void BM_Tiff16ReadWrite(benchmark::State& state) {
    Files& f = files();
    const QString out = f.dir.filePath("out16.tif");
    const QString toolOut = f.dir.filePath("tool16.tif");
    measure(
        state,
        [&] {
            ImageIO io;
            io.readImage(f.tiff16);
            io.writeImage(f.tiff16, out, io.currentImageBuffer(), 0.9f);
        },
        "tiffcp", QString("tiffcp -c none '%1' '%2'").arg(f.tiff16, toolOut));
}

} // namespace

BENCHMARK(BM_JpegRead)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_JpegWrite)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_Tiff16ReadWrite)->Unit(benchmark::kMillisecond)->Iterations(5);


namespace {

void BM_Tiff16ReadOnly(benchmark::State& state) {
    Files& f = files();
    for (auto _ : state) {
        ImageIO io;
        io.readImage(f.tiff16);
        benchmark::DoNotOptimize(io.currentImageBuffer()->data);
    }
    state.counters["MP/s"] = benchmark::Counter(double(kWidth) * kHeight / 1e6, benchmark::Counter::kIsIterationInvariantRate);
}

void BM_Tiff16WriteOnly(benchmark::State& state) {
    Files& f = files();
    const QString out = f.dir.filePath("out16w.tif");
    for (auto _ : state)
        ImageIO::writeFile(out, *f.rgb16, PixelFormat::rgb(), [] {
            ImageFileInfo i;
            i.bitsPerSample = 16;
            return i;
        }(), 0.9f);
    state.counters["MP/s"] = benchmark::Counter(double(kWidth) * kHeight / 1e6, benchmark::Counter::kIsIterationInvariantRate);
}

} // namespace

BENCHMARK(BM_Tiff16ReadOnly)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_Tiff16WriteOnly)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK_MAIN();
