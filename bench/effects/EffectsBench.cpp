// Each effect's default setting rendered over a large picture with a soft
// selection in the middle, through the program's final render on all cores,
// against one recursive Gaussian blur of the same picture (the faster of a
// blur run before the effects and one after them).
#include "app/SettingLookup.h"
#include "effects/EffectFilters.h"
#include "filter/FilterEnvironment.h"
#include "filter/FilterFactory.h"
#include "filter/GeneralFilter.h"
#include "filter/values/FourCC.h"
#include "image/AbortTester.h"
#include "image/ParallelParts.h"
#include "image/SampleTraits.h"
#include "image/VTImageBuffer.h"
#include "image/blur/RecursiveGaussianBlur.h"
#include "presets/PresetReader.h"
#include "render/final/FinalRender.h"
#include "render/RenderTuning.h"
#include "render/final/RenderRequest.h"

#include <QCoreApplication>
#include <QTemporaryDir>
#include <QThreadPool>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace lustrane::bench {
namespace {

// LUSTRANE_BENCH_DIVISOR=N shrinks the picture and the selection N times each way, for a
// profile under callgrind in reasonable time; the rows keep their setting.
int divisor() {
    const char* text = std::getenv("LUSTRANE_BENCH_DIVISOR");
    const int n = text ? std::atoi(text) : 1;
    return std::clamp(n, 1, 20);
}
// LUSTRANE_BENCH_THREADS=N: the render's threads, 0 (unset) for one per usable core.
int threadCount() {
    const char* text = std::getenv("LUSTRANE_BENCH_THREADS");
    return text ? std::clamp(std::atoi(text), 0, 1024) : 0;
}

// A picture and its selection, the middle of it, with an edge and corners
// that grow with its width.
struct Frame {
    Rect image;
    Rect shape;
    double soft, radius;
    double megapixels() const { return image.width() * double(image.height()) * 1e-6; }
};

Frame frameOf(int width, int height) {
    const double k = width / 6000.0;
    return Frame{Rect(0, 0, width, height), Rect(width / 5, height / 5, width - width / 5, height - height / 5),
                 40.0 * k, 400.0 * k};
}

// 24 megapixels, shrunk by the divisor.
const Frame& mainFrame() {
    static const Frame frame = frameOf(6000 / divisor(), 4000 / divisor());
    return frame;
}

// LUSTRANE_BENCH_SCALING=1 times every row at 8 bits at 6 and at 48 megapixels instead, and
// prints how the time grows: the exponent of the pixel count.
bool scalingRun() {
    const char* text = std::getenv("LUSTRANE_BENCH_SCALING");
    return text && std::atoi(text) == 1;
}
const Frame& smallFrame() {
    static const Frame frame = frameOf(3000 / divisor(), 2000 / divisor());
    return frame;
}
const Frame& largeFrame() {
    static const Frame frame = frameOf(8485 / divisor(), 5657 / divisor());
    return frame;
}

struct EffectCase {
    const char* label;
    const char* effect; // display name or preset name, as "-s:" takes it
    std::vector<std::pair<std::int32_t, std::int32_t>> values;
    double blurs;               // the target at 8 bits, in blur times
    const char* of = nullptr;   // a preset's effect: its row prints the time over the default's
    double exponent = 1.1;      // how fast the time may grow with the pixels
};

const std::vector<EffectCase>& effectCases() {
    static const std::vector<EffectCase> cases = {
        {"Brick Wall", "Brick Wall", {}, 3},
        {"Bevel", "Bevel", {}, 6},
        {"Backlight", "Backlight", {}, 6},
        {"Animal Fur", "Animal Fur", {}, 15},
        {"Animal Fur Zebra", "Animal Fur", {{fourCC("FUpa"), fourCC("FUpz")}}, 15},
        {"Clouds", "Clouds", {}, 10},
        {"Brushed Metal", "Brushed Metal", {}, 10},
        // No target: printed for comparison.
        {"BM Hand-Brushed", "Brushed Metal", {{fourCC("BMmo"), fourCC("BMmh")}}, 0},
        {"Diamond Plate", "Diamond Plate", {}, 10},
        {"Chrome", "Chrome", {}, 10},
        {"Corona", "Corona", {}, 10},
        {"Corona Selection", "Corona", {{fourCC("COfs"), 1}}, 10},
        {"Drip", "Drip", {}, 10},
        {"Electrify", "Electrify", {}, 10},
        {"Icicles", "Icicles", {}, 10},
        {"Icicles Entire", "Icicles", {{fourCC("ICes"), 1}}, 0},
        {"Snow Drift", "Snow", {}, 10},
        {"Snow From Bottom", "Snow", {{fourCC("SDbo"), 1}}, 0},
        {"Fire", "Fire", {}, 10},
        {"Stone Wall", "Stone Wall", {}, 10},
        {"Water Drops", "Water Drops", {}, 10},
        {"Star", "Star", {}, 10},
        {"Texture Noise", "Texture Noise", {}, 10},
        {"Wood", "Wood", {}, 10},
        {"Reptile Skin", "Reptile Skin", {}, 10},
        {"Ripples", "Ripples", {}, 10},
        {"Rust", "Rust", {}, 10},
        {"Marble", "Marble", {}, 10},
        // No target: printed for comparison.
        {"Marble Layered", "Marble", {{fourCC("MMmo"), fourCC("MMla")}}, 0},
        {"Marble Fractured", "Marble", {{fourCC("MMmo"), fourCC("MMfr")}}, 0},
        {"Squint", "Squint", {}, 10},
        {"Glow", "Glow", {}, 10},
        {"Lightning", "Lightning", {}, 10},
        {"Shadow", "Shadow", {}, 10},
        {"Motion Trail", "Motion Trail", {}, 20},
        // The smear's length follows the picture.
        {"Swirl", "Swirl", {}, 40, nullptr, 1.4},
        {"Weave", "Weave", {}, 40},
        {"Extrude", "Extrude", {}, 20},
        {"Glass", "Glass", {}, 25},
        {"Smoke", "Smoke", {}, 10},
        {"Smoke Billowing", "Smoke", {{fourCC("SMsm"), fourCC("SMbm")}}, 10},
        // Each effect's slowest factory preset, against its default.
        {"Amber Bottle", "Glass, Amber Bottle", {}, 0, "Glass"},
        {"Chalk Outlines", "Squint, Chalk Outlines", {}, 0, "Squint"},
        {"Cheetah Tile", "Animal Fur, Cheetah Tile", {}, 0, "Animal Fur"},
        {"Colour Echo", "Shadow, Colour Echo", {}, 0, "Shadow"},
        {"Comic Burst", "Star, Comic Burst", {}, 0, "Star"},
        {"Copper Patina", "Rust, Copper Patina", {}, 0, "Rust"},
        {"Deep Sea Eddies", "Swirl, Deep Sea Eddies", {}, 0, "Swirl"},
        {"Downpour", "Ripples, Downpour", {}, 0, "Ripples"},
        {"Echo Steps", "Backlight, Echo Steps", {}, 0, "Backlight"},
        {"Engine Turned", "Brushed Metal, Engine Turned", {}, 0, "Brushed Metal"},
        {"Golden Bolt", "Lightning, Golden Bolt", {}, 0, "Lightning"},
        {"Golden Sun", "Corona, Golden Sun", {}, 0, "Corona"},
        {"Hoarfrost", "Icicles, Hoarfrost", {}, 0, "Icicles"},
        {"Knotty Pine", "Wood, Knotty Pine", {}, 0, "Wood"},
        {"Light Dusting", "Snow, Light Dusting", {}, 0, "Snow Drift"},
        {"Mirror Finish", "Chrome, Mirror Finish", {}, 0, "Chrome"},
        {"Picture Python", "Reptile Skin, Picture Python", {}, 0, "Reptile Skin"},
        {"Sandpaper", "Texture Noise, Sandpaper", {}, 0, "Texture Noise"},
        {"Sandstone Strata", "Marble, Sandstone Strata", {}, 0, "Marble"},
        {"Slate Mosaic", "Stone Wall, Slate Mosaic", {}, 0, "Stone Wall"},
        {"Soft Pillow", "Bevel, Soft Pillow", {}, 0, "Bevel"},
        {"Spiral Dive", "Motion Trail, Spiral Dive", {}, 0, "Motion Trail"},
        {"Static Crackle", "Electrify, Static Crackle", {}, 0, "Electrify"},
        {"Sunset Wisps", "Clouds, Sunset Wisps", {}, 0, "Clouds"},
        {"Toxic Aura", "Glow, Toxic Aura", {}, 0, "Glow"},
        {"Vanishing Point", "Extrude, Vanishing Point", {}, 0, "Extrude"},
        {"Wet Paint", "Drip, Wet Paint", {}, 0, "Drip"},
        {"White Square Tiles", "Brick Wall, White Square Tiles", {}, 0, "Brick Wall"},
        {"Wind-Blown Smoke", "Smoke, Wind-Blown Smoke", {}, 0, "Smoke"},
        {"Windblown Flames", "Fire, Windblown Flames", {}, 0, "Fire"},
        {"Window Condensation", "Water Drops, Window Condensation", {}, 0, "Water Drops"},
        {"Worn Steel Tread", "Diamond Plate, Worn Steel Tread", {}, 0, "Diamond Plate"},
        {"Woven Picture", "Weave, Woven Picture", {}, 0, "Weave"},
    };
    return cases;
}

std::map<std::string, double> g_seconds;
std::map<std::string, double> g_cores;

// CPU seconds of the whole process: over the wall time of a render, the cores it kept busy.
double processCpuSeconds() {
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return double(t.tv_sec) + 1e-9 * double(t.tv_nsec);
}

// A row's result: its label and bits, or for the scaling rows its megapixels.
std::string key(const char* label, int bits) {
    return std::string(label) + " " + std::to_string(bits);
}

template <class T> std::shared_ptr<VTImageBuffer> makePicture(const Frame& frame) {
    const int kWidth = frame.image.width(), kHeight = frame.image.height();
    auto buffer = std::make_shared<VTImageBuffer>(frame.image, static_cast<int>(sizeof(T)), 3);
    unsigned state = 12345;
    for (int y = 0; y < kHeight; ++y) {
        T* row = reinterpret_cast<T*>(buffer->pixelAddress(0, y));
        for (int x = 0; x < kWidth; ++x) {
            state = state * 1664525u + 1013904223u;
            const int noise = static_cast<int>(state >> 28);
            for (int c = 0; c < 3; ++c) {
                const int v8 =
                    std::clamp((x * 255 / kWidth + y * 255 / kHeight + c * 40) / 2 + noise, 0, 255);
                row[x * 3 + c] = static_cast<T>(v8 * SampleTraits<T>::full / 255);
            }
        }
    }
    return buffer;
}

// A rounded rectangle over kShape with an edge 40 pixels soft.
template <class T> std::shared_ptr<VTImageBuffer> makeSelection(const Frame& frame) {
    const Rect& kShape = frame.shape;
    auto mask = std::make_shared<VTImageBuffer>(kShape, static_cast<int>(sizeof(T)), 1);
    const double cx = (kShape.left + kShape.right) / 2.0, cy = (kShape.top + kShape.bottom) / 2.0;
    const double soft = frame.soft;
    const double hx = kShape.width() / 2.0 - soft, hy = kShape.height() / 2.0 - soft, radius = frame.radius;
    for (int y = kShape.top; y < kShape.bottom; ++y) {
        T* row = reinterpret_cast<T*>(mask->pixelAddress(kShape.left, y));
        for (int x = kShape.left; x < kShape.right; ++x) {
            const double qx = std::max(std::abs(x + 0.5 - cx) - (hx - radius), 0.0);
            const double qy = std::max(std::abs(y + 0.5 - cy) - (hy - radius), 0.0);
            const double outside = std::sqrt(qx * qx + qy * qy) - radius;
            const double alpha = std::clamp(0.5 - outside / soft, 0.0, 1.0);
            row[x - kShape.left] = static_cast<T>(alpha * SampleTraits<T>::full + 0.5);
        }
    }
    return mask;
}

// The picture and selection of the frame last asked for: the scaling rows ask for each size in turn.
template <class T> struct Inputs {
    const Frame* frame = nullptr;
    std::shared_ptr<VTImageBuffer> picture, selection;
};
template <class T> const Inputs<T>& inputs(const Frame& frame) {
    static Inputs<T> held;
    if (held.frame != &frame) {
        held = Inputs<T>{};
        held.picture = makePicture<T>(frame);
        held.selection = makeSelection<T>(frame);
        held.frame = &frame;
    }
    return held;
}

// The setting the program renders for "-s:<effect>", with the case's values.
bool defaultSetting(const EffectCase& c, ParameterMap& parameters) {
    std::unique_ptr<IGeneralFilter, void (*)(IGeneralFilter*)> service(createGeneralFilter(nullptr, 0),
                                                                       &destroyGeneralFilter);
    auto* general = dynamic_cast<GeneralFilter*>(service.get());
    // A preset, "Effect, Name", is found among its effect's once that effect is current.
    const QString name = QString::fromLatin1(c.effect);
    const int comma = name.indexOf(',');
    if (!general || (comma > 0 && !applySettingByName(*general, name.left(comma))) ||
        !applySettingByName(*general, name))
        return false;
    parameters = general->currentParameters();
    for (const auto& v : c.values)
        parameters.insert(v.first, v.second);
    return true;
}

// LUSTRANE_BENCH_DUMP=FOLDER writes each row's last render there, raw, for comparing two builds' pixels.
void dumpOutput(const VTImageBuffer& output, const std::string& keyAs) {
    const char* folder = std::getenv("LUSTRANE_BENCH_DUMP");
    if (!folder)
        return;
    const std::string path = std::string(folder) + "/" + keyAs + ".raw";
    std::FILE* file = std::fopen(path.c_str(), "wb");
    if (!file)
        return;
    const Rect& b = output.bounds;
    const auto rowBytes = static_cast<std::size_t>(b.width()) * static_cast<std::size_t>(output.pixelBytes);
    for (int y = b.top; y < b.bottom; ++y)
        std::fwrite(output.pixelAddress(b.left, y), 1, rowBytes, file);
    std::fclose(file);
}

template <class T>
void effectBench(benchmark::State& state, const EffectCase& c, const Frame& frame, const std::string& keyAs) {
    ParameterMap parameters;
    if (!defaultSetting(c, parameters)) {
        state.SkipWithError("no such effect");
        return;
    }
    const Inputs<T>& in = inputs<T>(frame);
    const auto& input = in.picture;
    const auto& mask = in.selection;
    const Rect& kImage = frame.image;
    auto output = std::make_shared<VTImageBuffer>(kImage, static_cast<int>(sizeof(T)), 3);
    // Pixels a render leaves alone must compare equal between two builds.
    if (std::getenv("LUSTRANE_BENCH_DUMP"))
        output->copyRectFrom(kImage, *input);
    const RenderRequest request(nullptr, nullptr, createFilter(0), 1.0, true, parameters, false, false,
                                PixelFormat::rgb(), kImage, frame.shape, kImage, 0, 0, input, output, mask, mask);
    double best = 1e30, cores = 0.0;
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        const double cpuStart = processCpuSeconds();
        if (finalRender(request) != kResultDone) {
            state.SkipWithError("the effect does not render (yet)");
            return;
        }
        const double seconds =
            std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        if (seconds < best) {
            best = seconds;
            cores = (processCpuSeconds() - cpuStart) / seconds;
        }
    }
    g_seconds[keyAs] = best;
    g_cores[keyAs] = cores;
    dumpOutput(*output, keyAs);
    state.counters["MP/s"] = frame.megapixels() / best;
    state.counters["seconds"] = best;
    state.counters["cores"] = cores;
}

template <class T> void blurBench(benchmark::State& state) {
    const int bits = sizeof(T) == 1 ? 8 : 16;
    const Frame& frame = mainFrame();
    VTImageBuffer copy(frame.image, static_cast<int>(sizeof(T)), 3);
    Image<T> image(PixelFormat::rgb(), copy);
    const Image<T> source(PixelFormat::rgb(), *inputs<T>(frame).picture);
    const DummyAbortTester never;
    double best = 1e30;
    for (auto _ : state) {
        state.PauseTiming();
        image.copyOverlapFrom(source);
        state.ResumeTiming();
        const auto start = std::chrono::steady_clock::now();
        if constexpr (sizeof(T) == 1)
            recursiveGaussianBlurImage8(image, 10.0, never, true, nullptr, 0, 1);
        else
            recursiveGaussianBlurImage16(image, 10.0, never, true, nullptr, 0, 1);
        best =
            std::min(best, std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
    }
    // The anchor runs before and after the effects: the faster of the two,
    // since a machine busy at one end would otherwise flatter every ratio.
    const auto earlier = g_seconds.find(key("blur", bits));
    g_seconds[key("blur", bits)] = earlier == g_seconds.end() ? best : std::min(best, earlier->second);
    state.counters["MP/s"] = frame.megapixels() / best;
    state.counters["seconds"] = best;
}

void registerBlurs(const std::string& suffix) {
    benchmark::RegisterBenchmark(("Blur/sigma10/8" + suffix).c_str(), blurBench<uchar>)
        ->Iterations(3)
        ->UseRealTime()
        ->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark(("Blur/sigma10/16" + suffix).c_str(), blurBench<ushort>)
        ->Iterations(3)
        ->UseRealTime()
        ->Unit(benchmark::kMillisecond);
}

void registerEffect(const EffectCase& c, int bits, const Frame& frame, const std::string& name,
                    const std::string& keyAs, int iterations) {
    auto* b = bits == 8 ? benchmark::RegisterBenchmark(name.c_str(),
                                                       [&c, &frame, keyAs](benchmark::State& s) {
                                                           effectBench<uchar>(s, c, frame, keyAs);
                                                       })
                        : benchmark::RegisterBenchmark(name.c_str(), [&c, &frame, keyAs](benchmark::State& s) {
                              effectBench<ushort>(s, c, frame, keyAs);
                          });
    b->Iterations(iterations)->UseRealTime()->Unit(benchmark::kMillisecond);
}

void registerBenchmarks() {
    // The presets' rows grow as their effects' do.
    if (scalingRun()) {
        for (const Frame* frame : {&smallFrame(), &largeFrame()})
            for (const EffectCase& c : effectCases())
                if (!c.of)
                    registerEffect(c, 8, *frame, "Scale/" + std::string(c.label) + (frame == &smallFrame() ? "/6MP" : "/48MP"),
                                   key(c.label, frame == &smallFrame() ? 6 : 48), 1);
        return;
    }
    registerBlurs("");
    for (const EffectCase& c : effectCases())
        for (int bits : {8, 16})
            registerEffect(c, bits, mainFrame(), "Effect/" + std::string(c.label) + "/" + std::to_string(bits),
                           key(c.label, bits), 2);
    registerBlurs("/again");
}

void printScaling() {
    std::printf("\n%-24s %9s %9s %9s %8s\n", "effect", "6 MP s", "48 MP s", "exponent", "limit");
    for (const EffectCase& c : effectCases()) {
        const auto small = g_seconds.find(key(c.label, 6)), large = g_seconds.find(key(c.label, 48));
        if (c.of)
            continue;
        if (small == g_seconds.end() || large == g_seconds.end() || small->second <= 0) {
            std::printf("%-24s %9s\n", c.label, "skipped");
            continue;
        }
        const double pixels = largeFrame().megapixels() / smallFrame().megapixels();
        const double exponent = std::log(large->second / small->second) / std::log(pixels);
        std::printf("%-24s %9.3f %9.3f %9.2f %5s %.1f\n", c.label, small->second, large->second, exponent,
                    exponent <= c.exponent ? "met" : "STEEP", c.exponent);
    }
}

void printSummary() {
    if (scalingRun()) {
        printScaling();
        return;
    }
    std::printf("\nthreads: %d (render stages split into %d)\n", ParallelParts::defaultPartCount(),
                renderThreadCount(true));
    std::printf("%-24s %5s %9s %8s %8s %8s %6s %9s\n", "effect", "bits", "seconds", "MP/s", "x blur",
                "target", "cores", "x default");
    for (const EffectCase& c : effectCases())
        for (int bits : {8, 16}) {
            const auto effect = g_seconds.find(key(c.label, bits));
            const auto blur = g_seconds.find(key("blur", bits));
            if (effect == g_seconds.end() || blur == g_seconds.end() || blur->second <= 0) {
                std::printf("%-24s %5d %9s\n", c.label, bits, "skipped");
                continue;
            }
            const double times = effect->second / blur->second;
            char target[32] = "";
            if (bits == 8 && c.blurs > 0)
                std::snprintf(target, sizeof target, "%s %g", times <= c.blurs ? "met" : "MISSED", c.blurs);
            char overDefault[32] = "";
            const auto base = c.of ? g_seconds.find(key(c.of, bits)) : g_seconds.end();
            if (base != g_seconds.end() && base->second > 0)
                std::snprintf(overDefault, sizeof overDefault, "%.2f", effect->second / base->second);
            std::printf("%-24s %5d %9.3f %8.1f %8.2f %8s %6.1f %9s\n", c.label, bits, effect->second,
                        mainFrame().megapixels() / effect->second, times, target, g_cores[key(c.label, bits)],
                        overDefault);
        }
}

} // namespace
} // namespace lustrane::bench

namespace lustrane::bench {
namespace {

// The build's factory data (LUSTRANE_APPDATA elsewhere) and a user folder of
// the run's own: a default setting's reflection map loads as in the program,
// and the user's own folders are left alone.
class BenchEnvironment : public FilterEnvironment {
public:
    QString uiLanguage() const override { return QStringLiteral("en-us"); }
    QString commonAppDataPath() const override {
        const QString configured = qEnvironmentVariable("LUSTRANE_APPDATA");
        return configured.isEmpty() ? QStringLiteral(LUSTRANE_BENCH_SHARE) : configured;
    }
    QString userFolder() const override { return m_user.path(); }
    QString roamingAppDataPath() const override { return m_user.path(); }

private:
    QTemporaryDir m_user;
};

} // namespace
} // namespace lustrane::bench

int main(int argc, char** argv) {
    lustrane::ParallelParts::fitPoolToCores(); // as the program does: threads for the cores given
    // LUSTRANE_BENCH_THREADS=N renders on N threads instead, whatever cores the process may use,
    // so that two builds compare at one count.
    const int threads = lustrane::bench::threadCount();
    if (threads > 0)
        QThreadPool::globalInstance()->setMaxThreadCount(threads);
    // LUSTRANE_BENCH_TILE=EDGE renders in square tiles of EDGE pixels, as a machine with less memory
    // or a lower "Favor Speed Factor" does.
    const char* tile = std::getenv("LUSTRANE_BENCH_TILE");
    const lustrane::RenderTuningScope tuning(tile ? std::max(0, std::atoi(tile)) : 0, threads);
    QCoreApplication app(argc, argv); // the final render waits in local event loops
    const lustrane::bench::BenchEnvironment environment;
    lustrane::setFilterEnvironment(&environment);
    lustrane::registerEffectFilters();
    lustrane::installPresetReaders();
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    lustrane::bench::registerBenchmarks();
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    lustrane::bench::printSummary();
    lustrane::setFilterEnvironment(nullptr);
    return 0;
}
