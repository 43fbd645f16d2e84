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
#include "render/final/FinalRender.h"
#include "render/final/RenderRequest.h"

#include <QCoreApplication>
#include <QTemporaryDir>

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
const int kWidth = 6000 / divisor();
const int kHeight = 4000 / divisor();
const double kMegapixels = kWidth * double(kHeight) * 1e-6;
const Rect kImage(0, 0, kWidth, kHeight);
// The selection's bounds: the middle of the picture.
const Rect kShape(1200 / divisor(), 800 / divisor(), 4800 / divisor(), 3200 / divisor());

struct EffectCase {
    const char* label;
    const char* effect; // display name, as "-s:" takes it
    std::vector<std::pair<std::int32_t, std::int32_t>> values;
    double blurs; // the target at 8 bits, in blur times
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
        {"Swirl", "Swirl", {}, 40},
        {"Weave", "Weave", {}, 40},
        {"Extrude", "Extrude", {}, 20},
        {"Glass", "Glass", {}, 25},
        {"Smoke", "Smoke", {}, 10},
        {"Smoke Billowing", "Smoke", {{fourCC("SMsm"), fourCC("SMbm")}}, 10},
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

std::string key(const char* label, int bits) {
    return std::string(label) + (bits == 8 ? " 8" : " 16");
}

template <class T> std::shared_ptr<VTImageBuffer> makePicture() {
    auto buffer = std::make_shared<VTImageBuffer>(kImage, static_cast<int>(sizeof(T)), 3);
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
template <class T> std::shared_ptr<VTImageBuffer> makeSelection() {
    auto mask = std::make_shared<VTImageBuffer>(kShape, static_cast<int>(sizeof(T)), 1);
    const double cx = (kShape.left + kShape.right) / 2.0, cy = (kShape.top + kShape.bottom) / 2.0;
    const double soft = 40.0 / divisor();
    const double hx = kShape.width() / 2.0 - soft, hy = kShape.height() / 2.0 - soft,
                 radius = 400.0 / divisor();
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

template <class T> const std::shared_ptr<VTImageBuffer>& picture() {
    static const auto image = makePicture<T>();
    return image;
}
template <class T> const std::shared_ptr<VTImageBuffer>& selection() {
    static const auto mask = makeSelection<T>();
    return mask;
}

// The setting the program renders for "-s:<effect>", with the case's values.
bool defaultSetting(const EffectCase& c, ParameterMap& parameters) {
    std::unique_ptr<IGeneralFilter, void (*)(IGeneralFilter*)> service(createGeneralFilter(nullptr, 0),
                                                                       &destroyGeneralFilter);
    auto* general = dynamic_cast<GeneralFilter*>(service.get());
    if (!general || !applySettingByName(*general, QString::fromLatin1(c.effect)))
        return false;
    parameters = general->currentParameters();
    for (const auto& v : c.values)
        parameters.insert(v.first, v.second);
    return true;
}

template <class T> void effectBench(benchmark::State& state, const EffectCase& c) {
    const int bits = sizeof(T) == 1 ? 8 : 16;
    ParameterMap parameters;
    if (!defaultSetting(c, parameters)) {
        state.SkipWithError("no such effect");
        return;
    }
    const auto& input = picture<T>();
    const auto& mask = selection<T>();
    auto output = std::make_shared<VTImageBuffer>(kImage, static_cast<int>(sizeof(T)), 3);
    const RenderRequest request(nullptr, nullptr, createFilter(0), 1.0, true, parameters, false, false,
                                PixelFormat::rgb(), kImage, kShape, kImage, 0, 0, input, output, mask, mask);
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
    g_seconds[key(c.label, bits)] = best;
    g_cores[key(c.label, bits)] = cores;
    state.counters["MP/s"] = kMegapixels / best;
    state.counters["seconds"] = best;
    state.counters["cores"] = cores;
}

template <class T> void blurBench(benchmark::State& state) {
    const int bits = sizeof(T) == 1 ? 8 : 16;
    VTImageBuffer copy(kImage, static_cast<int>(sizeof(T)), 3);
    Image<T> image(PixelFormat::rgb(), copy);
    const Image<T> source(PixelFormat::rgb(), *picture<T>());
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
    state.counters["MP/s"] = kMegapixels / best;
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

void registerBenchmarks() {
    registerBlurs("");
    for (const EffectCase& c : effectCases()) {
        for (int bits : {8, 16}) {
            const std::string name = "Effect/" + std::string(c.label) + "/" + std::to_string(bits);
            auto* b = bits == 8 ? benchmark::RegisterBenchmark(
                                      name.c_str(), [&c](benchmark::State& s) { effectBench<uchar>(s, c); })
                                : benchmark::RegisterBenchmark(
                                      name.c_str(), [&c](benchmark::State& s) { effectBench<ushort>(s, c); });
            b->Iterations(2)->UseRealTime()->Unit(benchmark::kMillisecond);
        }
    }
    registerBlurs("/again");
}

void printSummary() {
    std::printf("\n%-18s %5s %9s %8s %8s %8s %6s\n", "effect", "bits", "seconds", "MP/s", "x blur", "target",
                "cores");
    for (const EffectCase& c : effectCases())
        for (int bits : {8, 16}) {
            const auto effect = g_seconds.find(key(c.label, bits));
            const auto blur = g_seconds.find(key("blur", bits));
            if (effect == g_seconds.end() || blur == g_seconds.end() || blur->second <= 0) {
                std::printf("%-18s %5d %9s\n", c.label, bits, "skipped");
                continue;
            }
            const double times = effect->second / blur->second;
            char target[32] = "";
            if (bits == 8 && c.blurs > 0)
                std::snprintf(target, sizeof target, "%s %g", times <= c.blurs ? "met" : "MISSED", c.blurs);
            std::printf("%-18s %5d %9.3f %8.1f %8.2f %8s %6.1f\n", c.label, bits, effect->second,
                        kMegapixels / effect->second, times, target, g_cores[key(c.label, bits)]);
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
    QCoreApplication app(argc, argv); // the final render waits in local event loops
    const lustrane::bench::BenchEnvironment environment;
    lustrane::setFilterEnvironment(&environment);
    lustrane::registerEffectFilters();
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
