// A batch render to disk with the terminal's progress on, beside the same
// batch with its progress dropped, in turns: ratio (on ÷ dropped) shows what
// the reporting costs; the target is within 1 %.
//
// BM_BatchRenderOverlap: the batch with each file read and written beside the
// render, against the same batch one step after the other (ratio = overlapped
// ÷ in turn; whole_ratio the same for whole pictures overlapped, as the batch
// did before it streamed). LUSTRANE_BATCH_MEGAPIXELS sets the picture size (6
// by default).
//
// BM_BatchRenderAlone<InTurn|Overlapped|WholePictures>: one run of one kind, with its peak
// memory: peak_MB is the most resident memory of the process while the run
// went (VmHWM, put back to the memory held just before it, so the picture the
// set-up wrote first does not count; getrusage's ru_maxrss, which counts it,
// where that cannot be done), peak_MB_per_MP the same per megapixel of one
// picture. It includes what the process holds before any picture (code, Qt,
// the thread pool: some 25 MB). The row with Tiff16 streams 16-bit uncompressed TIFFs, whose
// files are as large as their pictures.

#include "app/AppImageIO.h"
#include "app/StandaloneHostAdapter.h"
#include "app/codecs/ImageIO.h"
#include "app/console/ConsoleRenderDelegate.h"
#include "app/console/TerminalProgress.h"
#include "effects/EffectFilters.h"
#include "filter/Filter.h"
#include "filter/FilterFactory.h"
#include "filter/ParameterKeys.h"
#include "filter/values/FourCC.h"
#include "image/ParallelParts.h"
#include "render/final/Renderer.h"

#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QFile>
#include <QTemporaryDir>

#include <sys/resource.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <random>

using namespace lustrane;

namespace {

constexpr int kFiles = 3;

// 3:2 pictures of LUSTRANE_BATCH_MEGAPIXELS megapixels, 6 unless set.
IntSize pictureSize() {
    const double mp = std::max(0.1, qEnvironmentVariableIsSet("LUSTRANE_BATCH_MEGAPIXELS")
                                        ? qEnvironmentVariable("LUSTRANE_BATCH_MEGAPIXELS").toDouble()
                                        : 6.0);
    const int height = int(std::lround(std::sqrt(mp * 1e6 / 1.5)));
    return {int(std::lround(height * 1.5)), height};
}
const int kWidth = pictureSize().width;
const int kHeight = pictureSize().height;

// Overlapped streams each file band by band; WholePictures overlaps the same way whole pictures
// (a reader that cannot hand rows on), as the batch did before it streamed.
enum class Files { InTurn, Overlapped, WholePictures };

// The application's files, read and written whole only.
class WholePictureIO : public IImageIO {
public:
    void readImage(const QString& path) override { m_io.readImage(path); }
    std::shared_ptr<VTImageBuffer> currentImage() const override { return m_io.currentImage(); }
    void setStopRequest(std::function<bool()> stop) override { m_io.setStopRequest(std::move(stop)); }
    void releaseImage() override { m_io.releaseImage(); }
    std::shared_ptr<IImageIO> another() const override { return std::make_shared<WholePictureIO>(); }
    void writeImage(const QString& originalPath, const QString& outputPath, const ParameterMap& parameters,
                    const std::shared_ptr<VTImageBuffer>& image, float quality) override {
        m_io.writeImage(originalPath, outputPath, parameters, image, quality);
    }

private:
    AppImageIO m_io;
};

// Puts the process's peak resident memory back to what it holds now; false where the system
// does not allow it.
bool resetPeakMemory() {
    QFile clear(QStringLiteral("/proc/self/clear_refs"));
    return clear.open(QIODevice::WriteOnly) && clear.write("5") == 1;
}

// The peak resident memory in MB: since resetPeakMemory when `reset`, else since the start.
double peakMemoryMB(bool reset) {
    QFile status(QStringLiteral("/proc/self/status"));
    if (reset && status.open(QIODevice::ReadOnly))
        for (const QByteArray& line : status.readAll().split('\n'))
            if (line.startsWith("VmHWM:"))
                return line.mid(6).trimmed().split(' ').value(0).toDouble() / 1024.0;
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return double(usage.ru_maxrss) / 1024.0;
}

// Progress that goes nowhere: the anchor.
class DroppedProgress : public TerminalProgress {
public:
    using TerminalProgress::TerminalProgress;
    void setProgress(double) override {}
};

// The files of a batch: 8-bit JPEGs, or 16-bit uncompressed TIFFs (whose file is as large as the picture).
enum class FileKind { Jpeg, Tiff16 };

struct Batch {
    QTemporaryDir dir;
    QString original;
    QStringList files;

    explicit Batch(FileKind kind = FileKind::Jpeg) {
        static int argc = 1;
        static char name[] = "bench_app";
        static char* argv[] = {name, nullptr};
        if (!QCoreApplication::instance())
            new QCoreApplication(argc, argv);
        registerEffectFilters();
        AppImageIO::install();
        ParallelParts::fitPoolToCores(); // as the program does
        const bool deep = kind == FileKind::Tiff16;
        VTImageBuffer rgb(Rect(0, 0, kWidth, kHeight), deep ? 2 : 1, 3);
        std::mt19937 rng(1);
        for (int y = 0; y < kHeight; ++y) {
            uchar* row = rgb.pixelAddress(0, y);
            auto* wide = reinterpret_cast<std::uint16_t*>(row);
            for (int x = 0; x < kWidth * 3; ++x) {
                const int v = std::min(255, x / 40 + y / 30 + int(rng() % 9));
                if (deep)
                    wide[x] = std::uint16_t(v * 128);
                else
                    row[x] = uchar(v);
            }
        }
        const QString suffix = deep ? QStringLiteral("tif") : QStringLiteral("jpg");
        original = dir.filePath("original." + suffix);
        ImageFileInfo info;
        info.bitsPerSample = deep ? 16 : 8;
        info.compression = ImageFileInfo::Compression::None;
        ImageIO::writeFile(original, rgb, PixelFormat::rgb(), info, 0.9f);
        for (int i = 0; i < kFiles; ++i)
            files << dir.filePath(QStringLiteral("batch%1.%2").arg(i).arg(suffix));
    }

    // Milliseconds of one run over fresh copies.
    template <class Progress> double run(Files order = Files::Overlapped) {
        for (const QString& f : files) {
            QFile::remove(f);
            QFile::copy(original, f);
        }
        StandaloneHostAdapter adapter;
        adapter.addFiles(files);
        ParameterMap parameters = newParameterMap();
        createFilter(0)->setDefaultParameters(parameters);
        parameters.insert(keys::FilterMode, fourCC("lubW"));
        for (int id : adapter.imageIDs())
            adapter.setImageSettings(id, parameters);
        qint64 written = 0;
        Progress progress([&](const QByteArray& text) { written += text.size(); }, true, [] { return 0; });
        ConsoleRenderDelegate delegate(
            &adapter, &progress, [](const ParameterMap&) { return QString("Brick Wall"); },
            order == Files::WholePictures ? std::make_shared<WholePictureIO>() : makeImageIO());
        delegate.setOverlapFiles(order != Files::InTurn);
        Renderer renderer(&adapter, [] { return createFilter(0); });
        const auto start = std::chrono::steady_clock::now();
        renderer.renderToDisk(&delegate, adapter.imageIDs());
        benchmark::DoNotOptimize(written);
        return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
    }
};

void BM_BatchRenderProgress(benchmark::State& state) {
    static Batch batch;
    double on = 1e300, dropped = 1e300;
    for (auto _ : state) {
        on = std::min(on, batch.run<TerminalProgress>());
        state.PauseTiming();
        dropped = std::min(dropped, batch.run<DroppedProgress>());
        state.ResumeTiming();
    }
    state.counters["MP/s"] = benchmark::Counter(double(kWidth) * kHeight * kFiles / 1e6,
                                                benchmark::Counter::kIsIterationInvariantRate);
    state.counters["best_ms"] = on;
    state.counters["dropped_ms"] = dropped;
    state.counters["ratio"] = on / dropped;
}

void BM_BatchRenderOverlap(benchmark::State& state) {
    static Batch batch;
    double overlapped = 1e300, inTurn = 1e300, whole = 1e300;
    for (auto _ : state) {
        overlapped = std::min(overlapped, batch.run<DroppedProgress>(Files::Overlapped));
        state.PauseTiming();
        inTurn = std::min(inTurn, batch.run<DroppedProgress>(Files::InTurn));
        whole = std::min(whole, batch.run<DroppedProgress>(Files::WholePictures));
        state.ResumeTiming();
    }
    state.counters["MP/s"] = benchmark::Counter(double(kWidth) * kHeight * kFiles / 1e6,
                                                benchmark::Counter::kIsIterationInvariantRate);
    state.counters["best_ms"] = overlapped;
    state.counters["in_turn_ms"] = inTurn;
    state.counters["ratio"] = overlapped / inTurn;
    // The same batch overlapped with whole pictures.
    state.counters["whole_ratio"] = whole / inTurn;
}

// One kind of run alone, for its peak memory under /usr/bin/time -v.
template <Files kind, FileKind files = FileKind::Jpeg> void BM_BatchRenderAlone(benchmark::State& state) {
    static Batch batch(files);
    const bool reset = resetPeakMemory();
    for (auto _ : state)
        batch.run<DroppedProgress>(kind);
    const double peak = peakMemoryMB(reset);
    state.counters["MP/s"] = benchmark::Counter(double(kWidth) * kHeight * kFiles / 1e6,
                                                benchmark::Counter::kIsIterationInvariantRate);
    state.counters["peak_MB"] = peak;
    state.counters["peak_MB_per_MP"] = peak / (double(kWidth) * kHeight / 1e6);
}

} // namespace

BENCHMARK(BM_BatchRenderProgress)->Unit(benchmark::kMillisecond)->Iterations(7);
BENCHMARK(BM_BatchRenderOverlap)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK_TEMPLATE(BM_BatchRenderAlone, Files::InTurn)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK_TEMPLATE(BM_BatchRenderAlone, Files::Overlapped)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK_TEMPLATE(BM_BatchRenderAlone, Files::WholePictures)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK_TEMPLATE(BM_BatchRenderAlone, Files::Overlapped, FileKind::Tiff16)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1);
