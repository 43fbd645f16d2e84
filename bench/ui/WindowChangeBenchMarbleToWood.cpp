// The filter window's own work for one slider change with each of these effects
// current (Marble, Rust, Smoke, Snow Drift, Squint, Stone Wall, Water Drops, Wood):
// the map, the host's per-image settings, every panel's notification (their
// enable rules included), a batch of ten selected images and the undo step's
// compare, as a multiple of one σ10 recursive blur of a megapixel measured in
// the same benchmark. The target is under 0.1 blur per change.
#include "app/SettingLookup.h"
#include "app/StandaloneHostAdapter.h"
#include "effects/marble/MarbleFilter.h"
#include "effects/rust/RustFilter.h"
#include "effects/smoke/SmokeFilter.h"
#include "effects/snowdrift/SnowDriftFilter.h"
#include "effects/squint/SquintFilter.h"
#include "effects/stonewall/StoneWallFilter.h"
#include "effects/waterdrops/WaterDropsFilter.h"
#include "effects/wood/WoodFilter.h"
#include "filter/GeneralFilter.h"
#include "image/AbortTester.h"
#include "image/RecursiveGaussianBlur.h"
#include "presets/PresetReader.h"
#include "ui/window/LustraneUI.h"

#include <QCoreApplication>
#include <QFile>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>

namespace lustrane::bench {
namespace {

double blurSeconds(Image<uchar>& picture) {
    const DummyAbortTester never;
    const auto start = std::chrono::steady_clock::now();
    recursiveGaussianBlurImage8(picture, 10.0, never, false, nullptr, 0.0, 1.0);
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// A plain slider of the effect whose values 10 and 11 both render; the setting opens the effect.
void sliderChange(benchmark::State& state, const char* setting, std::int32_t key) {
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
    if (!applySettingByName(*general, QString::fromLatin1(setting))) {
        state.SkipWithError("no such setting");
        destroyGeneralFilter(service);
        return;
    }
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

struct Row {
    const char* name;
    const char* setting;
    std::int32_t key;
};

const Row kRows[] = {
    {"Window/ParameterChange/marble", "Marble", MarbleFilter::kRoughness},
    {"Window/ParameterChange/rust", "Rust", RustFilter::kCoverage},
    {"Window/ParameterChange/smoke", "Smoke", SmokeFilter::kWaver},
    {"Window/ParameterChange/snowDrift", "Snow", SnowDriftFilter::kDustAll},
    {"Window/ParameterChange/squint", "Squint", SquintFilter::kStreakBrightness},
    {"Window/ParameterChange/stoneWall", "Stone Wall", StoneWallFilter::kGrain},
    {"Window/ParameterChange/waterDrops", "Water Drops", WaterDropsFilter::kRefraction},
    {"Window/ParameterChange/wood", "Wood", WoodFilter::kContrast},
};

struct Registration {
    Registration() {
        for (const Row& row : kRows)
            benchmark::RegisterBenchmark(row.name, sliderChange, row.setting, row.key)
                ->Iterations(20)
                ->Unit(benchmark::kMillisecond);
    }
} registration;

} // namespace
} // namespace lustrane::bench
