// A user folder of 1,000 presets: listing it from a current "userCache.xml"
// beside rebuilding the catalogue from the files. The cached fill should take
// under a tenth of the rebuild (read the two rows as a ratio).

#include "filter/values/FourCC.h"
#include "filter/ParameterKeys.h"
#include "filter/ParameterRegistry.h"
#include "presets/PresetCatalog.h"
#include "presets/PresetWriter.h"

#include <benchmark/benchmark.h>

#include <QTemporaryDir>

using namespace lustrane;

namespace {

constexpr int kPresets = 1000;

// Owns the temporary folder for the whole run. dir is declared first because folder and cache are
// built from its path, and its destructor removes the files.
struct UserFolder {
    QTemporaryDir dir;
    QString folder = dir.path() + "/user";
    QString cache = dir.path() + "/userCache.xml";

    // Spreads the presets over 12 categories by i % 12, so preset 13 becomes "Category 1__Preset
    // 13.f1s". The cache is written last, from a scan of the finished folder, so that it matches
    // the files.
    UserFolder() {
        const std::int32_t effect = fourCC("luwO");
        registerParameter(keys::FilterMode, QVariant::Int, 0, QStringLiteral("Filter Mode"), effect, true);
        for (int i = 0; i < kPresets; ++i) {
            const QString name = QStringLiteral("Preset %1").arg(i);
            const QString category = QStringLiteral("Category %1").arg(i % 12);
            ParameterMap map;
            map.insert(keys::LanguageNames, QVariantMap{{"en-us", name}});
            map.insert(keys::LanguageCategories, QVariantMap{{"en-us", category}});
            map.insert(keys::LanguageDescriptions,
                       QVariantMap{{"en-us", "A generated preset for the bench."}});
            map.insert(keys::FilterMode, effect);
            writePresetFile(folder + "/" + category + "__" + name + ".f1s", map, "Lustrane");
        }
        writePresetCache(cache, scanPresetFolder(folder, "en-us"));
    }
};

// Built on the first call and shared by both benchmarks, which call it before their timed loops.
UserFolder& userFolder() {
    static UserFolder folder;
    return folder;
}

void BM_PresetCatalogRebuild(benchmark::State& state) {
    UserFolder& f = userFolder();
    for (auto _ : state)
        benchmark::DoNotOptimize(scanPresetFolder(f.folder, "en-us"));
}
BENCHMARK(BM_PresetCatalogRebuild)->Unit(benchmark::kMillisecond);

void BM_PresetCatalogFromCache(benchmark::State& state) {
    UserFolder& f = userFolder();
    for (auto _ : state) {
        // A fresh catalogue each time, so no iteration starts with the entries of the last one.
        PresetCatalog catalog;
        // Without this check a rejected cache would be timed as a quick fill.
        if (!readPresetCache(f.cache, f.folder, "en-us", catalog))
            state.SkipWithError("the cache was not current");
        benchmark::DoNotOptimize(catalog);
    }
}
BENCHMARK(BM_PresetCatalogFromCache)->Unit(benchmark::kMillisecond);

} // namespace
