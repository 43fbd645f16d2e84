// The window's own work for one parameter change on the panels with layer fills, in
// blurs of a megapixel as in WindowChangeBench: a batch of ten images, every panel told,
// the undo step compared. Weave's row changes its ribbon colour, which its rule reads.
#include "app/SettingLookup.h"
#include "app/StandaloneHostAdapter.h"
#include "effects/extrude/ExtrudeFilter.h"
#include "effects/reptileskin/ReptileSkinFilter.h"
#include "effects/swirl/SwirlFilter.h"
#include "effects/texturenoise/TextureNoiseFilter.h"
#include "effects/weave/WeaveFilter.h"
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

// Measured anew in every round next to the change, so both times come from the same machine state.
// The steady clock is used because it never runs backwards.
double megapixelBlurSeconds(Image<uchar>& picture) {
    const DummyAbortTester never;
    const auto start = std::chrono::steady_clock::now();
    recursiveGaussianBlurImage8(picture, 10.0, never, false, nullptr, 0.0, 1.0);
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// Takes the key and two values as plain arguments, so a row may pass numbers or a colour text.
// Each round reports one value and then calls AddStepToUndoStack, both inside one timing.
void layerFillPanelChange(benchmark::State& state, const char* setting, int key, QVariant a, QVariant b) {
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
    // Makes the effect current before the window is created, so the window opens on the panel that
    // owns key.
    applySettingByName(*general, QString::fromLatin1(setting));
    {
        // The inner block ends the window's life before the service is destroyed below it.
        LustraneUI window;
        window.InitializeUI();
        for (int i = 0; i < 20; ++i)
            QCoreApplication::processEvents();
        Image<uchar> picture(PixelFormat::rgb(), Rect(0, 0, 1224, 817));
        picture.fillRect(100, picture.bounds());
        double blur = 1e30, change = 1e30;
        // Flipped before its first use, so the first round reports b and the second a.
        bool first = true;
        for (auto _ : state) {
            blur = std::min(blur, megapixelBlurSeconds(picture));
            first = !first;
            const auto start = std::chrono::steady_clock::now();
            window.OnUIParameterChanged(key, first ? a : b);
            window.AddStepToUndoStack();
            // Only the fastest of the rounds is kept, which leaves out those slowed by other work
            // on the machine.
            change = std::min(
                change, std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
        }
        state.counters["us"] = change * 1e6;
        // A ratio, so machines of different speed can be compared: 3 ms against a 60 ms blur gives
        // 0.05.
        state.counters["blurs"] = change / blur;
        window.close();
    }
    destroyGeneralFilter(service);
}

struct Registration {
    Registration() {
        // The inner lambda captures by value because it runs long after this constructor has
        // returned, when a reference to a or b would be dangling. The name and setting pointers
        // stay valid, as they point to string literals.
        const auto add = [](const char* name, const char* setting, int key, QVariant a, QVariant b) {
            benchmark::RegisterBenchmark(
                name, [=](benchmark::State& state) { layerFillPanelChange(state, setting, key, a, b); })
                ->Iterations(20)
                ->Unit(benchmark::kMillisecond);
        };
        add("Window/ParameterChange/extrudeTaper", "Extrude", ExtrudeFilter::kTaper, 10, 11);
        // The values are neighbours, 15 and 16, so a round measures a single small slider step.
        add("Window/ParameterChange/reptileSkinSurfaceHeight", "Reptile Skin",
            ReptileSkinFilter::kSurfaceHeight, 15, 16);
        add("Window/ParameterChange/swirlTwist", "Swirl", SwirlFilter::kTwist, 50, 51);
        add("Window/ParameterChange/textureNoiseHue", "Texture Noise", TextureNoiseFilter::kHueNoise, 3, 4);
        // Only the leading number differs between the two texts; the colours after it are the
        // same.
        add("Window/ParameterChange/weaveRibbonColor", "Weave", WeaveFilter::kRibbonColor,
            QStringLiteral("1718174256|RGB: 249 253 137 |RGB: 133 221 152 "),
            QStringLiteral("1718174258|RGB: 249 253 137 |RGB: 133 221 152 "));
    }
} registration;

} // namespace
} // namespace lustrane::bench
