// Filling a reflection-map tree of 200 maps from the process-wide cache against filling it by
// reading the 200 description files, in the same run. The cache must cost under a tenth.
#include "app/StandaloneHostAdapter.h"
#include "filter/GeneralFilter.h"
#include "presets/PresetReader.h"
#include "renderkit/reflection/ReflectionMapServices.h"
#include "ui/reflectionmaps/ReflectionMapLibrary.h"
#include "ui/reflectionmaps/ReflectionMapTreeWidget.h"

#include <QDir>
#include <QFile>
#include <QObject>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>

namespace lustrane::bench {
namespace {

void treeFromCacheAgainstFiles(benchmark::State& state) {
    installPresetReaders();
    // The filter service registers the parameters the descriptions hold.
    StandaloneHostAdapter adapter;
    IGeneralFilter* service = createGeneralFilter(&adapter, 0);
    QTemporaryDir dir;
    const QString user = dir.path() + "/user";
    const QString folder = user + "/ReflectionMaps/";
    QDir().mkpath(folder);
    // One small image, named by 200 descriptions in 20 categories.
    const QString image = QStringLiteral(LUSTRANE_SOURCE_DIR "/resources/ReflectionMaps/Nature - Beach.jpg");
    for (int i = 0; i < 200; ++i) {
        const QString name = QStringLiteral("Category %1 - Map %2.jpg").arg(i % 20).arg(i);
        QFile::copy(image, folder + name);
    }
    ReflectionMapServices services;
    services.userSettingsFolder = [user] { return user; };
    services.factorySettingsFolder = [user] { return user; };
    setReflectionMapServices(services);
    userMapCache().clear();
    QObject owner;
    ReflectionMapTreeWidget tree(ReflectionMapTreeWidget::UserMaps, &owner);
    tree.LoadMapFolder(true); // describes the images once, outside the timing
    if (userMapCache().size() != 200) {
        state.SkipWithError("the library did not fill");
        destroyGeneralFilter(service);
        return;
    }
    double files = 1e30, cached = 1e30;
    for (auto _ : state) {
        auto start = std::chrono::steady_clock::now();
        tree.RebuildTree(true);
        files =
            std::min(files, std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
        start = std::chrono::steady_clock::now();
        tree.RebuildTree(false);
        cached =
            std::min(cached, std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
    }
    state.counters["files_ms"] = files * 1e3;
    state.counters["cache_ms"] = cached * 1e3;
    state.counters["cache_share"] = cached / files;
    setReflectionMapServices(ReflectionMapServices());
    userMapCache().clear();
    destroyGeneralFilter(service);
}

struct Registration {
    Registration() {
        benchmark::RegisterBenchmark("ReflectionMaps/Tree200/cacheAgainstFiles", treeFromCacheAgainstFiles)
            ->Iterations(10)
            ->Unit(benchmark::kMillisecond);
    }
} registration;

} // namespace
} // namespace lustrane::bench
