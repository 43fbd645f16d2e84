// The preview's passes over a 6000 × 4000 picture at the zoom that fits it
// into a 1224 × 817 view: the low- and full-resolution pass of each rendering
// effect's defaults against a final render of the same pixels and against one
// σ10 recursive Gaussian blur of a megapixel, and the input read after a pan.
// The slowest effects of a full-size render have their passes beside them.
#include "app/SettingLookup.h"
#include "app/StandaloneHostAdapter.h"
#include "app/codecs/ImageIO.h"
#include "effects/EffectFilters.h"
#include "filter/GeneralFilter.h"
#include "filter/values/FourCC.h"
#include "image/AbortTester.h"
#include "image/ParallelParts.h"
#include "image/blur/RecursiveGaussianBlur.h"
#include "render/final/FinalRender.h"
#include "render/final/RenderRequest.h"
#include "ui/preview/PreviewView.h"
#include "ui/preview/TileRenderer.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QSettings>
#include <QTemporaryDir>
#include <QTimer>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace lustrane::bench {
namespace {

constexpr int kWidth = 6000;
constexpr int kHeight = 4000;

// The picture, the host adapter and the filter shared by the benchmarks. The constructor writes a
// generated picture to a file and loads it through the adapter, as an opened image. The adapter is
// declared after dir and so is destroyed before the folder is deleted.
struct Setup {
    Setup() {
        auto pixels = std::make_shared<VTImageBuffer>(Rect(0, 0, kWidth, kHeight), 1, 3);
        unsigned state = 12345;
        for (int y = 0; y < kHeight; ++y) {
            uchar* row = pixels->pixelAddress(0, y);
            for (int x = 0; x < kWidth; ++x) {
                // The unsigned product wraps at 32 bits, which gives a repeatable sequence from
                // the fixed start. The top four bits serve as noise from 0 to 15.
                state = state * 1664525u + 1013904223u;
                const int noise = static_cast<int>(state >> 28);
                // Two ramps and an offset per channel, halved, plus the noise. At (3000, 2000)
                // channel 1 gets (127 + 127 + 40) / 2 = 147, plus up to 15. Near the far corner
                // the sum passes 255, so the clamp is needed.
                for (int c = 0; c < 3; ++c)
                    row[x * 3 + c] = static_cast<uchar>(
                        std::clamp((x * 255 / kWidth + y * 255 / kHeight + c * 40) / 2 + noise, 0, 255));
            }
        }
        file = dir.filePath("picture.tif");
        ImageFileInfo info;
        info.storedFormat = PixelFormat::rgb();
        ImageIO::writeFile(file, *pixels, PixelFormat::rgb(), info, 1.0f);
        adapter.addFiles({file});
        adapter.setCurrentImage(adapter.imageIDs().first(), true);
        // Done during set-up so that it falls outside the timed loops.
        adapter.BuildImagePyramid();
        service = createGeneralFilter(&adapter, 0);
        general = dynamic_cast<GeneralFilter*>(service);
        // The width is the tighter side here: 1224 / 6000 = 0.204 against 817 / 4000 = 0.20425.
        zoom = PreviewView::fitZoom(1224, 817, 0, kWidth, kHeight);
    }
    QTemporaryDir dir;
    QString file;
    StandaloneHostAdapter adapter;
    IGeneralFilter* service = nullptr;
    GeneralFilter* general = nullptr;
    double zoom = 0.0;
};

// Built at the first call rather than before main, because the adapter and the filter should find
// the application object and the registered effects in place.
Setup& setup() {
    static Setup s;
    return s;
}

// Best times by name: "blur", "read", and a case's label followed by " low", " full" or " final".
// A benchmark that was filtered out or failed leaves no entry, and printRatios then reads 0.
std::map<std::string, double> g_seconds;

// Waits in an event loop, as the program's main thread does, so that the pass's
// tasks have every core.
bool waitFor(PreviewTile& tile) {
    bool done = false;
    QEventLoop loop;
    const auto connection = QObject::connect(&tile, &PreviewTile::processDone, &loop, [&] {
        done = true;
        loop.quit();
    });
    // After two minutes the loop quits without done being set, so the caller gets false and
    // reports an error instead of hanging.
    QTimer::singleShot(120000, &loop, &QEventLoop::quit);
    if (tile.isRunning())
        loop.exec();
    // The handler refers to done and loop, which end with this function, while the tile lives on.
    QObject::disconnect(connection);
    return done;
}

// The view's rectangle of the whole fitted picture.
void setView(TileRenderer& renderer, double dx = 0) {
    QPoint offset;
    renderer.SetView(offset, QRectF(dx, 0, kWidth, kHeight), QRectF(0, 0, kWidth, kHeight),
                     QRectF(0, 0, 1224, 817), setup().zoom);
}

// An effect's defaults with values over them, as a bench row shows it.
struct PreviewCase {
    const char* label;
    const char* effect;
    // Parameter codes with the values to set.
    std::vector<std::pair<std::int32_t, std::int32_t>> values;
    bool final; // whether the row has a final render beside its passes
};

bool applyCase(GeneralFilter& general, const PreviewCase& c) {
    if (!applySettingByName(general, c.effect))
        return false;
    // Inserted after the setting has been applied, so that they replace its defaults.
    for (const auto& value : c.values)
        general.currentParameters().insert(value.first, value.second);
    return true;
}

// Times one pass of a preview tile, from startProcessing to its end signal. The input is read
// before the loop and the same parameter snapshot serves each iteration, so rendering is measured
// without the read that panReadBench covers.
void passBench(benchmark::State& state, const PreviewCase& effect, bool lowResolution) {
    Setup& s = setup();
    if (!applyCase(*s.general, effect)) {
        state.SkipWithError("no such effect");
        return;
    }
    TileRenderer renderer(&s.adapter, s.general);
    setView(renderer);
    PreviewTile& tile = lowResolution ? renderer.lowResTile() : renderer.fullResTile();
    tile.updateInput();
    const auto setting = std::make_shared<const SettingSnapshot>(s.general->currentParameters(), 1);
    double best = 1e30;
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        tile.startProcessing(setting);
        if (!waitFor(tile)) {
            state.SkipWithError("the pass did not end");
            return;
        }
        best =
            std::min(best, std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
    }
    // Not reached after an error, so a failed pass stays out of the printed table.
    g_seconds[std::string(effect.label) + (lowResolution ? " low" : " full")] = best;
    state.counters["ms"] = best * 1e3;
}

// The final render of the pixels the full-resolution pass renders.
void finalBench(benchmark::State& state, const PreviewCase& effect) {
    Setup& s = setup();
    if (!applyCase(*s.general, effect)) {
        state.SkipWithError("no such effect");
        return;
    }
    TileRenderer renderer(&s.adapter, s.general);
    setView(renderer);
    // The input comes from the full-resolution tile itself, which makes both renders work on the
    // same pixels.
    renderer.fullResTile().updateInput();
    const auto input = renderer.fullResTile().inputImage();
    const Rect bounds = input->bounds();
    auto inputBuffer = std::make_shared<VTImageBuffer>(bounds, 1, 3);
    inputBuffer->copyRectFrom(bounds, input->buffer);
    auto output = std::make_shared<VTImageBuffer>(bounds, 1, 3);
    // The whole picture rendered at the preview's scale: the effect sizes its
    // features for the full picture, as the preview pass does.
    const Rect image(0, 0, kWidth, kHeight);
    // The larger of the two reductions decides. With an input of 1224 × 817 they are about 4.902
    // and 4.896, so the scale is 0.204.
    const double scale = 1.0 / std::max(double(kWidth) / bounds.width(), double(kHeight) / bounds.height());
    const RenderRequest request(nullptr, nullptr, s.general->filter(), scale, true,
                                s.general->currentParameters(), false, false, PixelFormat::rgb(), image,
                                image, image, 0, 0, inputBuffer, output, nullptr, nullptr, bounds, bounds);
    double best = 1e30;
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        // The result is there when the call returns, so no event loop is needed as in passBench.
        if (finalRender(request) != kResultDone) {
            state.SkipWithError("the final render failed");
            return;
        }
        best =
            std::min(best, std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
    }
    g_seconds[std::string(effect.label) + " final"] = best;
    state.counters["ms"] = best * 1e3;
}

// The unit of the printed table: 1224 × 817 is 1000008 pixels, one megapixel.
void blurBench(benchmark::State& state) {
    Image<uchar> image(PixelFormat::rgb(), Rect(0, 0, 1224, 817));
    image.fillRect(100, image.bounds());
    const DummyAbortTester never;
    double best = 1e30;
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        recursiveGaussianBlurImage8(image, 10.0, never, false, nullptr, 0.0, 1.0);
        best =
            std::min(best, std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
    }
    g_seconds["blur"] = best;
    state.counters["ms"] = best * 1e3;
}

void panReadBench(benchmark::State& state) {
    Setup& s = setup();
    applySettingByName(*s.general, "Brick Wall");
    TileRenderer renderer(&s.adapter, s.general);
    double best = 1e30;
    double dx = 0;
    for (auto _ : state) {
        // The view moves on by 10 picture pixels before the clock starts, so no iteration asks for
        // the rectangle of the one before.
        setView(renderer, dx += 10);
        const auto start = std::chrono::steady_clock::now();
        renderer.fullResTile().updateInput();
        best =
            std::min(best, std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
    }
    g_seconds["read"] = best;
    state.counters["ms"] = best * 1e3;
}

// The list is static because the registered lambdas keep pointers to its elements; it must not
// grow or change after registration. Labels have to be unique, as they form the keys in g_seconds:
// two cases use the effect "Corona".
const std::vector<PreviewCase>& previewCases() {
    static const std::vector<PreviewCase> cases = {
        {"Brick Wall", "Brick Wall", {}, true},
        {"Bevel", "Bevel", {}, true},
        {"Backlight", "Backlight", {}, true},
        {"Animal Fur", "Animal Fur", {}, true},
        // The five slowest of a full-size render.
        {"Corona Selection", "Corona", {{fourCC("COfs"), 1}}, false},
        {"Reptile Skin", "Reptile Skin", {}, false},
        {"Swirl", "Swirl", {}, false},
        {"Ripples", "Ripples", {}, false},
        {"Corona", "Corona", {}, false},
    };
    return cases;
}

// Registers the blur and the pan read, then the passes of each case, with a final render where the
// case asks for one. Nothing runs yet.
void registerAll() {
    benchmark::RegisterBenchmark("Blur/sigma10/1MP", blurBench)->Iterations(5)->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("InputRead/afterPan", panReadBench)
        ->Iterations(5)
        ->Unit(benchmark::kMillisecond);
    for (const PreviewCase& effect : previewCases()) {
        const PreviewCase* c = &effect;
        benchmark::RegisterBenchmark((std::string("LowRes/") + effect.label).c_str(),
                                     [c](benchmark::State& st) { passBench(st, *c, true); })
            ->Iterations(5)
            ->Unit(benchmark::kMillisecond);
        benchmark::RegisterBenchmark((std::string("FullRes/") + effect.label).c_str(),
                                     [c](benchmark::State& st) { passBench(st, *c, false); })
            ->Iterations(3)
            ->Unit(benchmark::kMillisecond);
        if (!effect.final)
            continue;
        benchmark::RegisterBenchmark((std::string("Final/") + effect.label).c_str(),
                                     [c](benchmark::State& st) { finalBench(st, *c); })
            ->Iterations(3)
            ->Unit(benchmark::kMillisecond);
    }
}

// Prints the times as multiples of the blur, and prints nothing if the blur did not run. The
// targets are for the reader: missing one does not change the exit code.
void printRatios() {
    const double blur = g_seconds["blur"];
    if (blur <= 0)
        return;
    std::printf("\nPreview passes at zoom %.4f (targets: full <= 1.2 x final, low < 10 blurs)\n",
                setup().zoom);
    std::printf("  input read after a pan: %.2f blurs\n", g_seconds["read"] / blur);
    for (const PreviewCase& effect : previewCases()) {
        const std::string label = effect.label;
        const double low = g_seconds[label + " low"];
        const double full = g_seconds[label + " full"];
        const double final = g_seconds[label + " final"];
        // Cases without a measured low-resolution pass are left out.
        if (low <= 0)
            continue;
        // With a blur of 0.01 s, a low pass of 0.05 s shows as 5.00 blurs, and one of 0.1 s or
        // more gets the mark.
        std::printf("  %-16s low %6.2f blurs%s  full %6.2f blurs", effect.label, low / blur,
                    low / blur < 10 ? "" : " (over 10)", full / blur);
        if (final > 0)
            std::printf("  full/final %.2f", full / final);
        std::printf("\n");
    }
}

} // namespace
} // namespace lustrane::bench

int main(int argc, char** argv) {
    lustrane::ParallelParts::fitPoolToCores(); // as the program does: threads for the cores given
    // Must be set before QApplication is constructed, which picks its platform plugin then.
    // Offscreen lets the benchmarks run without a display.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    // The two names decide where a default QSettings stores its values, so the benchmarks keep
    // theirs apart from the program's.
    QCoreApplication::setOrganizationName("LustraneBench");
    QCoreApplication::setApplicationName("bench_ui");
    // The cases look their effects up by name, so the effects have to be registered before a
    // benchmark runs.
    lustrane::registerEffectFilters();
    // Takes the library's own flags out of argv; the benchmarks must then be registered before
    // they are run.
    benchmark::Initialize(&argc, argv);
    lustrane::bench::registerAll();
    benchmark::RunSpecifiedBenchmarks();
    // Needs the times that the run has left in g_seconds, so it comes last.
    lustrane::bench::printRatios();
    return 0;
}
