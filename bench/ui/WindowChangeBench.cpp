// The filter window's own work for one parameter change: the map, the host's
// per-image settings, every panel's notification, a batch of ten selected
// images and the undo step's compare, as a multiple of one σ10 recursive blur
// of a megapixel, measured in the same benchmark. The target is under 0.1 blur,
// so that a drag keeps up with the pointer.
#include "app/SettingLookup.h"
#include "app/StandaloneHostAdapter.h"
#include "filter/GeneralFilter.h"
#include "filter/ParameterKeys.h"
#include "filter/ParameterRegistry.h"
#include "image/AbortTester.h"
#include "image/RecursiveGaussianBlur.h"
#include "presets/PresetReader.h"
#include "ui/window/LustraneUI.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>

namespace lustrane::bench {
namespace {

void windowParameterChange(benchmark::State& state) {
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
    applySettingByName(*general, QStringLiteral("Brick Wall"));
    {
        LustraneUI window;
        window.InitializeUI();
        for (int i = 0; i < 20; ++i)
            QCoreApplication::processEvents();
        int key = 0;
        for (std::int32_t k :
             parameterKeysOfEffect(general->currentParameters().value(keys::FilterMode).toInt()))
            if (parameterType(k) == 2)
                key = k;
        Image<uchar> picture(PixelFormat::rgb(), Rect(0, 0, 1224, 817));
        picture.fillRect(100, picture.bounds());
        const DummyAbortTester never;
        double blur = 1e30, change = 1e30;
        int value = general->currentParameters().value(key).toInt();
        for (auto _ : state) {
            auto start = std::chrono::steady_clock::now();
            recursiveGaussianBlurImage8(picture, 10.0, never, false, nullptr, 0.0, 1.0);
            blur = std::min(blur,
                            std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
            value = value == 10 ? 11 : 10;
            start = std::chrono::steady_clock::now();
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

struct Registration {
    Registration() {
        benchmark::RegisterBenchmark("Window/ParameterChange/batchOf10", windowParameterChange)
            ->Iterations(20)
            ->Unit(benchmark::kMillisecond);
    }
} registration;

} // namespace
} // namespace lustrane::bench
