// One navigator preview (the picture fitted into 257 × 257) of every shipped
// preset, as a multiple of one σ10 recursive blur of that picture, measured in
// the same benchmark.
#include "app/SettingLookup.h"
#include "app/StandaloneHostAdapter.h"
#include "filter/GeneralFilter.h"
#include "image/AbortTester.h"
#include "image/blur/RecursiveGaussianBlur.h"
#include "presets/PresetReader.h"
#include "ui/preview/ThumbnailWidget.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <memory>

namespace lustrane::bench {
namespace {

// Has to stand before registration below: both are initialised before main in the order of this
// source, and registration's constructor reads this path.
const QString kPresets = QStringLiteral(LUSTRANE_SOURCE_DIR "/resources/Presets");

// Wall-clock time of one call, so waiting for other threads counts too.
double secondsOf(const std::function<void()>& work) {
    const auto start = std::chrono::steady_clock::now();
    work();
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

void navigatorPreview(benchmark::State& state, const QString& fileName) {
    installPresetReaders();
    StandaloneHostAdapter adapter;
    adapter.addFiles({QStringLiteral(LUSTRANE_SOURCE_DIR "/resources/samples/landscape.jpg")});
    adapter.setCurrentImage(adapter.imageIDs().first(), true);
    IGeneralFilter* service = createGeneralFilter(&adapter, 0);
    ThumbnailWidget navigator(&adapter, dynamic_cast<GeneralFilter*>(service), 260);
    navigator.NewImage();
    const QString path = kPresets + QLatin1Char('/') + fileName;
    // Read after NewImage, since the blurred picture takes its size from where the navigator
    // placed the thumbnail.
    const QRect placed = navigator.pictureRect();

    Image<uchar> picture(PixelFormat::rgb(), Rect(0, 0, placed.width() - 1, placed.height() - 1));
    picture.fillRect(100, picture.bounds());
    const DummyAbortTester never;
    double blur = 1e30, preview = 1e30;
    // Blur and preview take turns in one loop, so both meet similar conditions on the machine. The
    // benchmark's own time covers the two together; the counters below separate them and use the
    // fastest run of each.
    for (auto _ : state) {
        blur = std::min(blur, secondsOf([&] {
                            recursiveGaussianBlurImage8(picture, 10.0, never, false, nullptr, 0.0, 1.0);
                        }));
        preview = std::min(preview, secondsOf([&] {
                               // The request is followed by event processing in slices of at most
                               // 1 ms, until there is a preview or a failure text.
                               navigator.ReRenderTheseSettings({path});
                               while (!navigator.hasPreview(path) && navigator.previewFailure(path).isEmpty())
                                   QCoreApplication::processEvents(QEventLoop::AllEvents, 1);
                           }));
        if (!navigator.hasPreview(path))
            state.SkipWithError("no preview");
    }
    state.counters["ms"] = preview * 1e3;
    state.counters["blurs"] = preview / blur;
    // The service came from createGeneralFilter and goes back to its counterpart.
    destroyGeneralFilter(service);
}

// Its constructor runs before main and registers one benchmark per preset file, sorted by name. An
// empty or absent folder registers none.
struct Registration {
    Registration() {
        for (const QString& file :
             QDir(kPresets).entryList({QStringLiteral("*.f1s")}, QDir::Files, QDir::Name))
            benchmark::RegisterBenchmark(("NavigatorPreview/" + file.chopped(4)).toStdString().c_str(),
                                         [file](benchmark::State& st) { navigatorPreview(st, file); })
                ->Iterations(3)
                ->Unit(benchmark::kMillisecond);
    }
} registration;

} // namespace
} // namespace lustrane::bench
