// The filter window's own work for one parameter change: the map, the host's
// per-image settings, every panel's notification, a batch of ten selected
// images and the undo step's compare, as a multiple of one σ10 recursive blur
// of a megapixel, measured in the same benchmark. The target is under 0.1 blur,
// so that a drag keeps up with the pointer. The second figure is a change's
// whole way until the low-resolution picture is up (the redraw tick's wait
// included), in the same unit.
#include "app/SettingLookup.h"
#include "app/StandaloneHostAdapter.h"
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

namespace lustrane::bench {
namespace {

double blurSeconds(Image<uchar>& picture) {
    const DummyAbortTester never;
    const auto start = std::chrono::steady_clock::now();
    recursiveGaussianBlurImage8(picture, 10.0, never, false, nullptr, 0.0, 1.0);
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// One slider of the setting's panel, moved between two values that both render.
void windowParameterChange(benchmark::State& state, const char* setting, int key, const QVariant& one,
                           const QVariant& other) {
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
        QVariant value = general->currentParameters().value(key);
        for (auto _ : state) {
            blur = std::min(blur, blurSeconds(picture));
            value = value == one ? other : one;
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
        // Mortar thickness, a plain slider.
        benchmark::RegisterBenchmark("Window/ParameterChange/batchOf10",
                                     [](benchmark::State& state) {
                                         windowParameterChange(state, "Brick Wall", fourCC("BKgr"), 10, 11);
                                     })
            ->Iterations(20)
            ->Unit(benchmark::kMillisecond);
        // A slider of each panel; a size or a key an enable rule reads where the panel has one.
        struct Row {
            const char* setting;
            std::int32_t key;
            QVariant one, other;
        };
        const QString size = QStringLiteral("%1 1179869540"); // adaptive
        const Row rows[] = {
            {"Brushed Metal", fourCC("BMsm"), size.arg(40), size.arg(41)},
            {"Clouds", fourCC("CLhe"), 30, 31},
            {"Corona", fourCC("COgr"), size.arg(40), size.arg(41)},
            {"Drip", fourCC("DRdl"), size.arg(20), size.arg(21)},
            {"Electrify", fourCC("ELja"), 30, 31},
            {"Fire", fourCC("FIsl"), size.arg(30), size.arg(31)},
            {"Glow", fourCC("GLbg"), 30, 31},
            {"Icicles", fourCC("ICil"), size.arg(30), size.arg(31)},
        };
        for (const Row& row : rows)
            benchmark::RegisterBenchmark(
                (std::string("Window/ParameterChange/batchOf10/") + row.setting).c_str(),
                [row](benchmark::State& state) {
                    windowParameterChange(state, row.setting, row.key, row.one, row.other);
                })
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
