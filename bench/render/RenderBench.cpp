// The final render against the same pixel loop run straight over the image on
// all cores, the engine's own cost per megapixel, and image scaling.
#include "filter/Filter.h"
#include "image/ParallelParts.h"
#include "render/ImageResize.h"
#include "render/RenderStage.h"
#include "render/RenderTileSize.h"
#include "render/final/FinalRender.h"
#include "render/final/RenderRequest.h"

#include <QCoreApplication>
#include <QThread>
#include <QtConcurrent>

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <map>
#include <memory>
#include <string>

namespace lustrane::bench {
namespace {

constexpr int kWidth = 6000;
constexpr int kHeight = 4000;
constexpr double kMegapixels = kWidth * double(kHeight) * 1e-6;

// Seconds of each benchmark's latest iteration, under the name passed to it; a later iteration
// overwrites an earlier one. printSummary reads it after the run, so the names there must match.
std::map<std::string, double> g_seconds;

// About 100 ns of dependent arithmetic per pixel (three samples).
inline uchar heavyPixel(uchar v, int x) {
    // x is a sample index and adds 0 to 1.75. Each round needs the result of the one before, so
    // the rounds of one sample cannot run side by side.
    float a = v + 0.25f * float(x & 7);
    for (int k = 0; k < 32; ++k)
        a = a * 0.9993f + 0.173f;
    // Goes through int and a mask because a can pass 255: a start of 256.75 ends near 256.5 and
    // wraps to 0, where a direct conversion to uchar would be undefined.
    return static_cast<uchar>(static_cast<int>(a) & 255);
}
inline uchar trivialPixel(uchar v, int) {
    return static_cast<uchar>(v ^ 0x5a);
}

using PixelFn = uchar (*)(uchar, int);

// Shared by the direct loop and the render task, so both sides do the same pixel work. Both images
// must cover r. i counts samples, not pixels, and starts at 0 at r.left, so it restarts in each
// tile.
void processRows(const Image<uchar>& in, Image<uchar>& out, const Rect& r, PixelFn fn) {
    const int channels = out.format.totalChannels;
    for (int y = r.top; y < r.bottom; ++y) {
        const uchar* s = in.pixelPtr(r.left, y);
        uchar* d = out.pixelPtr(r.left, y);
        for (int i = 0; i < r.width() * channels; ++i)
            d[i] = fn(s[i], i);
    }
}

class BenchPipeline;

// One stage that applies fn to every sample. Its tasks reach fn through their stage pointer, so
// the cast in run needs them to belong to a PixelStage.
class PixelStage : public RenderStage<uchar> {
public:
    PixelStage(RenderPipeline<uchar>* pipeline, PixelFn fn) : RenderStage<uchar>(pipeline), m_fn(fn) {}

    class Task : public TileRenderStageTask<uchar> {
    public:
        using TileRenderStageTask<uchar>::TileRenderStageTask;
        void run() override {
            const Rect b = outputView->bounds();
            const PixelFn fn = static_cast<PixelStage*>(stage)->m_fn;
            // Polling for an abort once per 16 rows keeps its cost small against the pixels. A
            // 1000-row area takes 62 full strips and a last one of 8 rows.
            const int rowsPerPoll = 16;
            for (int y = b.top; y < b.bottom; y += rowsPerPoll) {
                checkAbort();
                processRows(*context->input, *outputView,
                            Rect(b.left, y, b.right, std::min(y + rowsPerPoll, b.bottom)), fn);
                reportProgress(double(y - b.top) / b.height());
            }
        }
    };

    // An output pixel depends on the input pixel at the same place alone, so no margin is asked
    // for.
    void inputRectForOutput(const Rect& tile, const Rect&, const RenderContext<uchar>&, const IntSize&,
                            Rect& inputRect) override {
        inputRect = tile;
    }
    RenderStageTaskList<uchar> createTasks(int count, const RenderContext<uchar>& context) override {
        return makePartTasks<Task>(count, context);
    }

private:
    PixelFn m_fn;
};

class BenchPipeline : public RenderPipeline<uchar> {
public:
    explicit BenchPipeline(Filter* filter) : RenderPipeline<uchar>(filter) {}
    // The stage copies fn when it is built, so set fn and tileSide before rendering.
    void buildStages(const ParameterMap&) override { setStages({std::make_shared<PixelStage>(this, fn)}); }
    RectList tileRects(const Rect& area, const ParameterMap&) override {
        return area.splitIntoTiles(tileSide);
    }
    PixelFn fn = heavyPixel;
    int tileSide = 1000;
};

class BenchFilter : public Filter {
public:
    // Both pipelines take a pointer to the filter still being constructed. Only the 8-bit one is
    // given stages here; the 16-bit one is there to answer the override.
    BenchFilter() : pipeline(this), pipeline16(this) {}
    QByteArray pluginIdentifier() const override { return "bench"; }
    void defineParameters() override {}
    QString shortName() const override { return QStringLiteral("Bench"); }
    RenderPipeline<uchar>* renderPipeline8() override { return &pipeline; }
    RenderPipeline<ushort>* renderPipeline16() override { return &pipeline16; }
    QStringList legacySettingsFolders(const QString&) const override { return {}; }
    int effectCount() const override { return 1; }
    BenchPipeline pipeline;
    RenderPipeline<ushort> pipeline16;
};

// The fixed start value gives the same pixels on every run. The top byte is taken because the low
// bits of such a generator repeat after short periods.
std::shared_ptr<VTImageBuffer> makeImage(int w, int h) {
    auto buffer = std::make_shared<VTImageBuffer>(Rect(0, 0, w, h), 1, 3);
    unsigned state = 12345;
    for (int y = 0; y < h; ++y) {
        uchar* row = buffer->pixelAddress(0, y);
        for (int i = 0; i < w * 3; ++i) {
            state = state * 1664525u + 1013904223u;
            row[i] = static_cast<uchar>(state >> 24);
        }
    }
    return buffer;
}

// Made on first use and then shared by the render, direct and resize benchmarks.
const std::shared_ptr<VTImageBuffer>& sourceImage() {
    static const auto image = makeImage(kWidth, kHeight);
    return image;
}

// Filter, output and request are made once outside the loop, so an iteration times finalRender
// alone. name is the key under which printSummary looks for the result.
void finalRenderBench(benchmark::State& state, PixelFn fn, int tileSide, const char* name) {
    auto filter = std::make_shared<BenchFilter>();
    filter->pipeline.fn = fn;
    filter->pipeline.tileSide = tileSide;
    const auto& input = sourceImage();
    auto output = std::make_shared<VTImageBuffer>(input->bounds, 1, 3);
    const RenderRequest request(nullptr, nullptr, filter, 1.0, true, ParameterMap(), false, false,
                                PixelFormat::rgb(), input->bounds, input->bounds, input->bounds, 0, 0, input,
                                output, nullptr, nullptr);
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        if (finalRender(request) != kResultDone)
            state.SkipWithError("render failed");
        g_seconds[name] = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    }
    state.counters["MP/s"] =
        benchmark::Counter(kMegapixels * double(state.iterations()), benchmark::Counter::kIsRate);
}

void directBench(benchmark::State& state, PixelFn fn, const char* name) {
    const auto& input = sourceImage();
    VTImageBuffer output(input->bounds, 1, 3);
    const Image<uchar> in(PixelFormat::rgb(), *input);
    Image<uchar> out(PixelFormat::rgb(), output);
    // Asks for one part per ideal thread, without the tiles and stages of the engine.
    const RectList parts = input->bounds.splitIntoParts(QThread::idealThreadCount());
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        QtConcurrent::blockingMap(parts, [&](const Rect& part) { processRows(in, out, part, fn); });
        g_seconds[name] = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    }
    state.counters["MP/s"] =
        benchmark::Counter(kMegapixels * double(state.iterations()), benchmark::Counter::kIsRate);
}

int effectTileSide() {
    return renderTileSize(0.5f, 2000, 100, 0.1f, 0.3f);
}

void BM_Direct_Heavy(benchmark::State& s) {
    directBench(s, heavyPixel, "direct heavy");
}
void BM_FinalRender_Heavy_Tile1000(benchmark::State& s) {
    finalRenderBench(s, heavyPixel, 1000, "render heavy 1000");
}
void BM_FinalRender_Heavy_EffectTile(benchmark::State& s) {
    finalRenderBench(s, heavyPixel, effectTileSide(), "render heavy effect tile");
}
void BM_Direct_Trivial(benchmark::State& s) {
    directBench(s, trivialPixel, "direct trivial");
}
void BM_FinalRender_Trivial_Tile1000(benchmark::State& s) {
    finalRenderBench(s, trivialPixel, 1000, "render trivial 1000");
}
void BM_FinalRender_Trivial_EffectTile(benchmark::State& s) {
    finalRenderBench(s, trivialPixel, effectTileSide(), "render trivial effect tile");
}

// Real time is needed because pool threads work on the pixels, and the calling thread's CPU time
// does not include theirs.
BENCHMARK(BM_Direct_Heavy)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();
BENCHMARK(BM_FinalRender_Heavy_Tile1000)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();
BENCHMARK(BM_FinalRender_Heavy_EffectTile)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();
BENCHMARK(BM_Direct_Trivial)->Unit(benchmark::kMillisecond)->Iterations(5)->UseRealTime();
BENCHMARK(BM_FinalRender_Trivial_Tile1000)->Unit(benchmark::kMillisecond)->Iterations(5)->UseRealTime();
BENCHMARK(BM_FinalRender_Trivial_EffectTile)->Unit(benchmark::kMillisecond)->Iterations(5)->UseRealTime();

void resizeBench(benchmark::State& state) {
    const int divisor = int(state.range(0));
    const int kind = int(state.range(1));
    const auto& input = sourceImage();
    // Divisor 2 gives 3000 × 2000 and 8 gives 750 × 500. The rate below still counts the 24 source
    // megapixels, so rows with different divisors compare by input size.
    const Rect target(0, 0, kWidth / divisor, kHeight / divisor);
    VTImageBuffer output(target, 1, 3);
    for (auto _ : state)
        if (resizeImage(output, *input, 1, PixelFormat::rgb(), input->bounds, target, kind,
                        QThread::idealThreadCount()) != kResultDone)
            state.SkipWithError("resize failed");
    state.counters["MP/s"] =
        benchmark::Counter(kMegapixels * double(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(resizeBench)
    ->ArgNames({"divisor", "kind"})
    ->Args({2, 1})
    ->Args({2, 3})
    ->Args({8, 1})
    ->Args({8, 3})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

// Compares only pairs that both ran, so a filtered run prints fewer lines.
void printSummary() {
    // Throughput is the inverse of time: 0.20 s direct against 0.25 s rendered gives 80 %.
    auto ratio = [](const char* ours, const char* baseline) {
        const auto a = g_seconds.find(ours), b = g_seconds.find(baseline);
        if (a != g_seconds.end() && b != g_seconds.end() && a->second > 0)
            std::printf("%-28s %6.1f %% of the direct loop's throughput\n", ours,
                        100.0 * b->second / a->second);
    };
    // The pixel work cancels in the difference: 0.060 s against 0.036 s is 24 ms over 24
    // megapixels, 1 ms each. Timing noise can make it negative.
    auto overhead = [](const char* ours, const char* baseline) {
        const auto a = g_seconds.find(ours), b = g_seconds.find(baseline);
        if (a != g_seconds.end() && b != g_seconds.end())
            std::printf("%-28s engine cost %.3f ms per megapixel\n", ours,
                        1000.0 * (a->second - b->second) / kMegapixels);
    };
    std::printf("\n");
    ratio("render heavy 1000", "direct heavy");
    ratio("render heavy effect tile", "direct heavy");
    overhead("render trivial 1000", "direct trivial");
    overhead("render trivial effect tile", "direct trivial");
}

} // namespace
} // namespace lustrane::bench

// Initialize takes the benchmark flags out of argv, so whatever is left is unrecognised and ends
// the program. The summary comes last because it reads the times the runs recorded.
int main(int argc, char** argv) {
    lustrane::ParallelParts::fitPoolToCores(); // as the program does: threads for the cores given
    QCoreApplication app(argc, argv); // the final render waits in local event loops
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    lustrane::bench::printSummary();
    return 0;
}
