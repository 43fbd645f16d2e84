// The filter window's own work for one parameter change: the map, the host's
// per-image settings, every panel's notification, a batch of ten selected
// images and the undo step's compare, as a multiple of one σ10 recursive blur
// of a megapixel, measured in the same benchmark. The target is under 0.1 blur,
// so that a drag keeps up with the pointer. The second figure is a change's
// whole way until the low-resolution picture is up (the redraw tick's wait
// included), in the same unit.
#include "app/SettingLookup.h"
#include "app/StandaloneHostAdapter.h"
#include "effects/chrome/ChromeFilter.h"
#include "effects/diamondplate/DiamondPlateFilter.h"
#include "effects/glass/GlassFilter.h"
#include "effects/ripples/RipplesFilter.h"
#include "filter/GeneralFilter.h"
#include "filter/ParameterKeys.h"
#include "filter/ParameterRegistry.h"
#include "image/AbortTester.h"
#include "image/RecursiveGaussianBlur.h"
#include "presets/PresetReader.h"
#include "ui/preview/Preview.h"
#include "ui/preview/PreviewTile.h"
#include "ui/window/LustraneUI.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <functional>
#include <string>
#include <utility>

namespace lustrane::bench {
namespace {

double blurSeconds(Image<uchar>& picture) {
    const DummyAbortTester never;
    const auto start = std::chrono::steady_clock::now();
    recursiveGaussianBlurImage8(picture, 10.0, never, false, nullptr, 0.0, 1.0);
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// One change of a plain slider of the effect that setting selects.
void parameterChangeOf(benchmark::State& state, const char* setting, int key) {
    installPresetReaders();
    QTemporaryDir dir;
    QStringList files;
    for (int i = 0; i < 10; ++i) {
        const QString copy = dir.filePath(QStringLiteral("image%1.jpg").arg(i));
        QFile::copy(QStringLiteral(LUSTRANE_SOURCE_DIR "/resources/samples/landscape.jpg"), copy);
        files << copy;
    }
    StandaloneHostAdapter adapter;
    adapter.addFiles(files);
    IGeneralFilter* service = createGeneralFilter(&adapter, 0);
    auto* general = dynamic_cast<GeneralFilter*>(service);
    applySettingByName(*general, QString::fromUtf8(setting));
    {
        LustraneUI window;
        window.InitializeUI();
        for (int i = 0; i < 20; ++i)
            QCoreApplication::processEvents();
        Image<uchar> picture(PixelFormat::rgb(), Rect(0, 0, 1224, 817));
        picture.fillRect(100, picture.bounds());
        double blur = 1e30, change = 1e30;
        int value = general->currentParameters().value(key).toInt();
        for (auto _ : state) {
            blur = std::min(blur, blurSeconds(picture));
            value = value == 10 ? 11 : 10;
            const auto start = std::chrono::steady_clock::now();
            window.OnUIParameterChanged(key, value);
            window.AddStepToUndoStack();
            change = std::min(
                change, std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
        }
        state.counters["us"] = change * 1e6;
        state.counters["blurs"] = change / blur;
        window.close();
    }
    destroyGeneralFilter(service);
}

void windowParameterChange(benchmark::State& state) {
    parameterChangeOf(state, "Brick Wall", fourCC("BKgr")); // mortar thickness, a plain slider
}

void changeUntilLowResolutionPicture(benchmark::State& state) {
    installPresetReaders();
    QTemporaryDir dir;
    const QString copy = dir.filePath(QStringLiteral("landscape.jpg"));
    QFile::copy(QStringLiteral(LUSTRANE_SOURCE_DIR "/resources/samples/landscape.jpg"), copy);
    StandaloneHostAdapter adapter;
    adapter.addFiles({copy});
    IGeneralFilter* service = createGeneralFilter(&adapter, 0);
    auto* general = dynamic_cast<GeneralFilter*>(service);
    applySettingByName(*general, QStringLiteral("Brick Wall"));
    {
        LustraneUI window;
        window.InitializeUI();
        window.show();
        const auto waitUntil = [](const std::function<bool()>& done) {
            QElapsedTimer clock;
            clock.start();
            while (!done() && clock.elapsed() < 20000)
                QCoreApplication::processEvents(QEventLoop::AllEvents, 1);
            return done();
        };
        waitUntil([&] { return window.isPreviewDone(); });
        Preview* scene = window.previewScene();
        bool lowResolutionUp = false;
        QObject::connect(&scene->renderer().lowResTile(), &PreviewTile::processDone,
                         [&] { lowResolutionUp = true; });
        // Mortar thickness: a plain slider whose 10 and 11 both render.
        const int key = fourCC("BKgr");
        Image<uchar> picture(PixelFormat::rgb(), Rect(0, 0, 1224, 817));
        picture.fillRect(100, picture.bounds());
        double blur = 1e30, change = 1e30;
        int value = general->currentParameters().value(key).toInt();
        for (auto _ : state) {
            blur = std::min(blur, blurSeconds(picture));
            value = value == 10 ? 11 : 10;
            lowResolutionUp = false;
            const auto start = std::chrono::steady_clock::now();
            window.OnUIParameterChanged(key, value);
            if (!waitUntil([&] { return lowResolutionUp; })) {
                state.SkipWithError("no low-resolution picture within 20 s");
                break;
            }
            change = std::min(
                change, std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
            waitUntil([&] { return window.isPreviewDone(); });
        }
        state.counters["ms"] = change * 1e3;
        state.counters["blurs"] = change / blur;
        window.close();
    }
    destroyGeneralFilter(service);
}

struct Registration {
    Registration() {
        benchmark::RegisterBenchmark("Window/ParameterChange/batchOf10", windowParameterChange)
            ->Iterations(20)
            ->Unit(benchmark::kMillisecond);
        // The panels with a reflection-map control: one plain slider each.
        const std::pair<const char*, int> reflecting[] = {
            {"Chrome", ChromeFilter::kHeight},
            {"Diamond Plate", DiamondPlateFilter::kDiamondHeight},
            {"Glass", GlassFilter::kOpacity},
            {"Ripples", RipplesFilter::kWaveAmplitude}};
        for (const auto& effect : reflecting)
            benchmark::RegisterBenchmark(
                (std::string("Window/ParameterChange/batchOf10/") + effect.first).c_str(),
                [effect](benchmark::State& state) { parameterChangeOf(state, effect.first, effect.second); })
                ->Iterations(20)
                ->Unit(benchmark::kMillisecond);
        benchmark::RegisterBenchmark("Window/ParameterChange/untilLowResolutionPicture",
                                     changeUntilLowResolutionPicture)
            ->Iterations(10)
            ->Unit(benchmark::kMillisecond);
    }
} registration;

} // namespace
} // namespace lustrane::bench
