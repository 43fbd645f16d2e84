// Reading and writing a 6000 × 4000 JPEG and 16-bit TIFF, beside djpeg, cjpeg,
// tiffcp and tiffinfo on the same files (libjpeg-turbo-progs, libtiff-tools).
// Each benchmark reports megapixels per second and, when the tool is installed,
// tool_ms and ratio (our best time ÷ the tool's best; below 1.3 is the target).
// Ours and the tool take turns, so a busy machine slows both alike.
//
// TIFF anchors, with the same compression on both sides: reading is set
// beside `tiffinfo -D` (libtiff decodes every strip, keeps nothing), a copy
// beside `tiffcp` (uncompressed with -c none; the LZW file keeps its LZW and
// predictor, as tiffcp does by default), writing beside tiffcp less tiffinfo.

#include "app/codecs/ImageIO.h"

#include <benchmark/benchmark.h>

#include <QDir>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <random>

#include <sys/resource.h>
#include <time.h>

using namespace lustrane;

namespace {

constexpr int kWidth = 6000;
constexpr int kHeight = 4000;

struct Files {
    QTemporaryDir dir;
    QString jpeg, tiff16, tiff16Lzw, ppm;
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
        tiff16Lzw = dir.filePath("bench16lzw.tif");
        ppm = dir.filePath("bench.ppm");
        ImageFileInfo info;
        ImageIO::writeFile(jpeg, *rgb8, PixelFormat::rgb(), info, 0.9f);
        info.bitsPerSample = 16;
        ImageIO::writeFile(tiff16, *rgb16, PixelFormat::rgb(), info, 0.9f);
        info.compression = ImageFileInfo::Compression::Lzw;
        ImageIO::writeFile(tiff16Lzw, *rgb16, PixelFormat::rgb(), info, 0.9f);
        run(QString("djpeg -outfile '%1' '%2'").arg(ppm, jpeg), true);
    }

    // Wall and CPU milliseconds of a shell command; -1 when it failed.
    static double run(const QString& command, bool quiet = false, double* cpuMs = nullptr) {
        const double cpuBefore = childrenCpuMs();
        const auto start = std::chrono::steady_clock::now();
        const int rc = std::system((command + " > /dev/null 2>&1").toLocal8Bit().constData());
        const double ms =
            std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
        if (cpuMs)
            *cpuMs = childrenCpuMs() - cpuBefore;
        if (rc != 0 && !quiet)
            return -1;
        return ms;
    }

    static double childrenCpuMs() {
        rusage u{};
        getrusage(RUSAGE_CHILDREN, &u);
        return (u.ru_utime.tv_sec + u.ru_stime.tv_sec) * 1e3 +
               (u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e3;
    }
};

double processCpuMs() {
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return t.tv_sec * 1e3 + t.tv_nsec / 1e6;
}

Files& files() {
    static Files f;
    return f;
}

bool haveTool(const char* name) {
    return !QStandardPaths::findExecutable(name).isEmpty();
}

double msSince(std::chrono::steady_clock::time_point start) {
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
}

// Our body and the tool's commands in turn, best of each. A tool time is the
// first command's less the second's, when there is a second. On a machine
// shared with other work the CPU times (ours: all our threads; the tool's: the
// shell and the tool) say more than the wall times: cpu_ratio.
template <class F>
void measure(benchmark::State& state, F body, const char* tool, const QString& command,
             const QString& subtracted = QString()) {
    const bool withTool = haveTool(tool);
    double bestMs = 1e300, toolMs = 1e300, subtractedMs = 1e300;
    double bestCpu = 1e300, toolCpu = 1e300, subtractedCpu = 1e300;
    for (auto _ : state) {
        const double cpu = processCpuMs();
        const auto start = std::chrono::steady_clock::now();
        body();
        bestMs = std::min(bestMs, msSince(start));
        bestCpu = std::min(bestCpu, processCpuMs() - cpu);
        if (!withTool)
            continue;
        state.PauseTiming();
        double c = 0;
        toolMs = std::min(toolMs, Files::run(command, false, &c));
        toolCpu = std::min(toolCpu, c);
        if (!subtracted.isEmpty()) {
            subtractedMs = std::min(subtractedMs, Files::run(subtracted, false, &c));
            subtractedCpu = std::min(subtractedCpu, c);
        }
        state.ResumeTiming();
    }
    state.counters["MP/s"] =
        benchmark::Counter(double(kWidth) * kHeight / 1e6, benchmark::Counter::kIsIterationInvariantRate);
    state.counters["best_ms"] = bestMs;
    state.counters["cpu_ms"] = bestCpu;
    const bool subtract = !subtracted.isEmpty();
    const double t = subtract ? toolMs - subtractedMs : toolMs;
    const double tc = subtract ? toolCpu - subtractedCpu : toolCpu;
    if (withTool && toolMs > 0 && subtractedMs > 0 && t > 0) {
        state.counters["tool_ms"] = t;
        state.counters["ratio"] = bestMs / t;
        if (tc > 0) {
            state.counters["tool_cpu_ms"] = tc;
            state.counters["cpu_ratio"] = bestCpu / tc;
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

void BM_Tiff16Read(benchmark::State& state, const QString& file) {
    measure(
        state,
        [&] {
            ImageIO io;
            io.readImage(file);
            benchmark::DoNotOptimize(io.currentImageBuffer()->data);
        },
        "tiffinfo", QString("tiffinfo -D '%1'").arg(file));
}

// As the program saves: the original's header read again, then the result.
void BM_Tiff16Write(benchmark::State& state, const QString& file, const QString& toolOptions) {
    Files& f = files();
    ImageIO io;
    io.readImage(file);
    const QString out = f.dir.filePath("out16w.tif");
    const QString toolOut = f.dir.filePath("tool16w.tif");
    measure(
        state, [&] { io.writeImage(file, out, io.currentImageBuffer(), 0.9f); }, "tiffcp",
        QString("tiffcp %1 '%2' '%3'").arg(toolOptions, file, toolOut),
        QString("tiffinfo -D '%1'").arg(file));
}

void BM_Tiff16ReadWrite(benchmark::State& state, const QString& file, const QString& toolOptions) {
    Files& f = files();
    const QString out = f.dir.filePath("out16.tif");
    const QString toolOut = f.dir.filePath("tool16.tif");
    measure(
        state,
        [&] {
            ImageIO io;
            io.readImage(file);
            io.writeImage(file, out, io.currentImageBuffer(), 0.9f);
        },
        "tiffcp", QString("tiffcp %1 '%2' '%3'").arg(toolOptions, file, toolOut));
}

void BM_Tiff16ReadNone(benchmark::State& state) {
    BM_Tiff16Read(state, files().tiff16);
}
void BM_Tiff16WriteNone(benchmark::State& state) {
    BM_Tiff16Write(state, files().tiff16, "-c none");
}
void BM_Tiff16ReadWriteNone(benchmark::State& state) {
    BM_Tiff16ReadWrite(state, files().tiff16, "-c none");
}
void BM_Tiff16ReadLzw(benchmark::State& state) {
    BM_Tiff16Read(state, files().tiff16Lzw);
}
void BM_Tiff16WriteLzw(benchmark::State& state) {
    BM_Tiff16Write(state, files().tiff16Lzw, "");
}
void BM_Tiff16ReadWriteLzw(benchmark::State& state) {
    BM_Tiff16ReadWrite(state, files().tiff16Lzw, "");
}

} // namespace

BENCHMARK(BM_JpegRead)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_JpegWrite)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_Tiff16ReadNone)->Unit(benchmark::kMillisecond)->Iterations(7);
BENCHMARK(BM_Tiff16WriteNone)->Unit(benchmark::kMillisecond)->Iterations(7);
BENCHMARK(BM_Tiff16ReadWriteNone)->Unit(benchmark::kMillisecond)->Iterations(7);
BENCHMARK(BM_Tiff16ReadLzw)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_Tiff16WriteLzw)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_Tiff16ReadWriteLzw)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK_MAIN();
