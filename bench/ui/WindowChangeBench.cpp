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
#include "effects/marble/MarbleFilter.h"
#include "effects/ripples/RipplesFilter.h"
#include "effects/rust/RustFilter.h"
#include "effects/shadow/ShadowValue.h"
#include "effects/smoke/SmokeFilter.h"
#include "effects/snowdrift/SnowDriftFilter.h"
#include "effects/squint/SquintFilter.h"
#include "effects/stonewall/StoneWallFilter.h"
#include "effects/waterdrops/WaterDropsFilter.h"
#include "effects/wood/WoodFilter.h"
#include "filter/GeneralFilter.h"
#include "filter/ParameterKeys.h"
#include "filter/ParameterRegistry.h"
#include "image/AbortTester.h"
#include "image/blur/RecursiveGaussianBlur.h"
#include "presets/PresetReader.h"
#include "ui/preview/Preview.h"
#include "ui/preview/PreviewTile.h"
#include "ui/window/FilterWindow.h"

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

// Gives the yardstick by which the changes are divided, in seconds. The blur runs on the caller's
// picture, and DummyAbortTester is passed because nothing is meant to stop it halfway.
double blurSeconds(Image<uchar>& picture) {
    const DummyAbortTester never;
    const auto start = std::chrono::steady_clock::now();
    recursiveGaussianBlurImage8(picture, 10.0, never, false, nullptr, 0.0, 1.0);
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// One parameter of one effect's setting flipped between two values, as a control reports it.
struct Flip {
    // Looked up by applySettingByName before the window is built, and also used as the last part
    // of the benchmark's name in the table rows.
    const char* setting;
    std::int32_t key;
    // Both values must be in the form the control reports for this key, a number or a text. They
    // must differ, or the loop would stop changing anything after its first round.
    QVariant a, b;
};

// Mortar thickness: a plain slider whose 10 and 11 both render.
const Flip kMortar{"Brick Wall", fourCC("BKgr"), 10, 11};

// Sets up ten copied images, makes the setting current, then opens the window and times its answer
// to each flip. Events are not processed inside the timed part, so only work done directly within
// the two window calls is counted.
void windowParameterChange(benchmark::State& state, const Flip& flip) {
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
    // Applied before the window exists, so that InitializeUI already finds the effect that owns
    // flip.key as the current one.
    applySettingByName(*general, QString::fromLatin1(flip.setting));
    {
        // The window lives in its own block so that it is destroyed before destroyGeneralFilter
        // takes away the service beneath it.
        FilterWindow window(nullptr, FilterWindow::Kind::Effects);
        window.InitializeUI();
        // Gives work that the window posted to the event loop while opening a chance to run here
        // and not during the first timing.
        for (int i = 0; i < 20; ++i)
            QCoreApplication::processEvents();
        // 1224 × 817 is 1,000,008 pixels, the megapixel in which the result is expressed.
        Image<uchar> picture(PixelFormat::rgb(), Rect(0, 0, 1224, 817));
        picture.fillRect(100, picture.bounds());
        // Both keep the smallest time seen, which is the one least disturbed by other load. 1e30
        // is larger than any real time, so the first round replaces it.
        double blur = 1e30, change = 1e30;
        bool second = false;
        for (auto _ : state) {
            blur = std::min(blur, blurSeconds(picture));
            // Turned before use, so the rounds report b, a, b and so on, and each differs from the
            // one before it.
            second = !second;
            const auto start = std::chrono::steady_clock::now();
            window.OnUIParameterChanged(flip.key, second ? flip.b : flip.a);
            window.AddStepToUndoStack();
            change = std::min(
                change, std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
        }
        // These counters are the figures to read. The time the library prints for an iteration
        // also holds the blur. A change of 2 ms against a blur of 40 ms gives blurs = 0.05.
        state.counters["us"] = change * 1e6;
        state.counters["blurs"] = change / blur;
        window.close();
    }
    destroyGeneralFilter(service);
}

// Here the event loop runs inside the timed part, because the picture arrives through a signal.
// One image is enough, as the wait for the preview is measured and not the batch.
void changeUntilLowResolutionPicture(benchmark::State& state, const Flip& flip) {
    installPresetReaders();
    QTemporaryDir dir;
    const QString copy = dir.filePath(QStringLiteral("landscape.jpg"));
    QFile::copy(QStringLiteral(LUSTRANE_SOURCE_DIR "/resources/samples/landscape.jpg"), copy);
    StandaloneHostAdapter adapter;
    adapter.addFiles({copy});
    IGeneralFilter* service = createGeneralFilter(&adapter, 0);
    auto* general = dynamic_cast<GeneralFilter*>(service);
    applySettingByName(*general, QString::fromLatin1(flip.setting));
    {
        FilterWindow window(nullptr, FilterWindow::Kind::Effects);
        window.InitializeUI();
        window.show();
        // Pumps events until done holds or 20 seconds have passed. It must keep processing events,
        // since the signals and timers it waits for may be delivered by this very loop.
        const auto waitUntil = [](const std::function<bool()>& done) {
            QElapsedTimer clock;
            clock.start();
            while (!done() && clock.elapsed() < 20000)
                QCoreApplication::processEvents(QEventLoop::AllEvents, 1);
            // Asked once more after the loop, so a condition met by the last events counts as
            // success even if the time ran out with them.
            return done();
        };
        // The opening render comes first and the signal is connected afterwards, so that its
        // low-resolution tile is not taken for the answer to a change.
        waitUntil([&] { return window.isPreviewDone(); });
        Preview* scene = window.previewScene();
        bool lowResolutionUp = false;
        QObject::connect(&scene->renderer().lowResTile(), &PreviewTile::processDone,
                         [&] { lowResolutionUp = true; });
        Image<uchar> picture(PixelFormat::rgb(), Rect(0, 0, 1224, 817));
        picture.fillRect(100, picture.bounds());
        double blur = 1e30, change = 1e30;
        bool second = false;
        for (auto _ : state) {
            blur = std::min(blur, blurSeconds(picture));
            second = !second;
            // Cleared just before the change, so that a tile finished in an earlier round cannot
            // end this wait at once.
            lowResolutionUp = false;
            const auto start = std::chrono::steady_clock::now();
            window.OnUIParameterChanged(flip.key, second ? flip.b : flip.a);
            // On a timeout the loop is left with break, not return, so the window is still closed
            // and the service still destroyed.
            if (!waitUntil([&] { return lowResolutionUp; })) {
                state.SkipWithError("no low-resolution picture within 20 s");
                break;
            }
            change = std::min(
                change, std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
            // Lets the rest of the preview finish outside the timing, so that leftover rendering
            // does not slow the next blur or the next change.
            waitUntil([&] { return window.isPreviewDone(); });
        }
        state.counters["ms"] = change * 1e3;
        state.counters["blurs"] = change / blur;
        window.close();
    }
    destroyGeneralFilter(service);
}

// The tables below are built from this text and from kSize. Objects in one source file are
// initialised from top to bottom, so both must stay above them.
const QString kAdaptive = QString::number(ScaledValue::kAdaptive);

// A plain slider of each panel, and a step of each handle's value as a drag reports it.
const QString kSize = QStringLiteral("%1 ") + kAdaptive;
// kSize.arg(40) gives "40", a space and the number of kAdaptive. The two Weave texts differ only
// in their leading number, which is enough to make them unequal.
const Flip kPanelFlips[] = {
    {"Brushed Metal", fourCC("BMsm"), kSize.arg(40), kSize.arg(41)},
    {"Clouds", fourCC("CLhe"), 30, 31},
    {"Corona", fourCC("COgr"), kSize.arg(40), kSize.arg(41)},
    {"Drip", fourCC("DRdl"), kSize.arg(20), kSize.arg(21)},
    {"Electrify", fourCC("ELja"), 30, 31},
    {"Extrude", fourCC("EXta"), 10, 11},
    {"Fire", fourCC("FIsl"), kSize.arg(30), kSize.arg(31)},
    {"Glow", fourCC("GLbg"), 30, 31},
    {"Icicles", fourCC("ICil"), kSize.arg(30), kSize.arg(31)},
    {"Reptile Skin", fourCC("RSht"), 15, 16},
    {"Swirl", fourCC("SWtw"), 50, 51},
    {"Texture Noise", fourCC("TNhu"), 3, 4},
    // Its rule reads the ribbon colour's text.
    {"Weave", fourCC("WErc"), QStringLiteral("1718174256|RGB: 249 253 137 |RGB: 133 221 152 "),
     QStringLiteral("1718174258|RGB: 249 253 137 |RGB: 133 221 152 ")},
    {"Marble", MarbleFilter::kRoughness, 10, 11},
    {"Rust", RustFilter::kCoverage, 10, 11},
    {"Smoke", SmokeFilter::kWaver, 10, 11},
    {"Snow", SnowDriftFilter::kDustAll, 10, 11},
    {"Squint", SquintFilter::kStreakBrightness, 10, 11},
    {"Stone Wall", StoneWallFilter::kGrain, 10, 11},
    {"Water Drops", WaterDropsFilter::kRefraction, 10, 11},
    {"Wood", WoodFilter::kContrast, 10, 11},
    {"Lightning", fourCC("LIth"), 10, 11},
    {"Motion Trail", fourCC("MTop"), 10, 11},
    {"Shadow", fourCC("sdwO"), 10, 11},
    {"Star", fourCC("STin"), 10, 11},
    // the panels with a reflection-map control
    {"Chrome", ChromeFilter::kHeight, 10, 11},
    {"Diamond Plate", DiamondPlateFilter::kDiamondHeight, 10, 11},
    {"Glass", GlassFilter::kOpacity, 10, 11},
    {"Ripples", RipplesFilter::kWaveAmplitude, 10, 11},
};
// One arg call replaces every %1 in a text. In the Lightning row only the first two numbers move,
// 10 to 14 and 10 to 12, while both 90s stay.
const Flip kHandleFlips[] = {
    {"Lightning", fourCC("LIip"), QString("10 %1|10 %1|90 %1|90 %1").arg(kAdaptive),
     QString("14 %1|12 %1|90 %1|90 %1").arg(kAdaptive)},
    {"Motion Trail", fourCC("MTip"), QString("60|20 %1|0.5|0").arg(kAdaptive),
     QString("64|22 %1|0.5|0").arg(kAdaptive)},
    {"Shadow", fourCC("SHip"), ShadowValue().toString(),
     [] {
         // Starts from the same default as the row's first text and raises two fractions by 0.05,
         // so the two texts share everything else.
         ShadowValue v;
         v.cornerFractions[0] += 0.05;
         v.cornerFractions[2] += 0.05;
         return v.toString();
     }()},
    {"Star", fourCC("STip"), QString("0|0 %1|18|21 %1").arg(kAdaptive),
     QString("30|5 %1|24|21 %1").arg(kAdaptive)},
};

// Its constructor runs during static initialisation and reads kMortar and both tables, so the
// object has to be defined after them.
struct Registration {
    Registration() {
        benchmark::RegisterBenchmark("Window/ParameterChange/batchOf10", windowParameterChange, kMortar)
            ->Iterations(20)
            ->Unit(benchmark::kMillisecond);
        benchmark::RegisterBenchmark("Window/ParameterChange/untilLowResolutionPicture",
                                     changeUntilLowResolutionPicture, kMortar)
            ->Iterations(10)
            ->Unit(benchmark::kMillisecond);
        // The names keep the spaces of the setting, as in "batchOf10/Brushed Metal", so a
        // benchmark filter needs them too. A filter of batchOf10 also matches the mortar row
        // above.
        for (const Flip& f : kPanelFlips)
            benchmark::RegisterBenchmark(
                ("Window/ParameterChange/batchOf10/" + std::string(f.setting)).c_str(), windowParameterChange,
                f)
                ->Iterations(20)
                ->Unit(benchmark::kMillisecond);
        // A handle's drag step until the low-resolution picture is up; the target is 10 blurs.
        for (const Flip& f : kHandleFlips)
            benchmark::RegisterBenchmark(
                ("Window/HandleDrag/untilLowResolutionPicture/" + std::string(f.setting)).c_str(),
                changeUntilLowResolutionPicture, f)
                ->Iterations(10)
                ->Unit(benchmark::kMillisecond);
    }
} registration;

} // namespace
} // namespace lustrane::bench
