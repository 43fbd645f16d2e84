/*
 * Times the preparation of a reflection map, the glass shading of a whole picture, and the
 * building of its shadow maps alone. The map is a generated PNG in a temporary folder, which
 * setReflectionMapServices makes the factory settings folder. The glass scene makes its images,
 * light and map once and keeps a shading object that points at them. The shading benchmark copies
 * that object, gives it new shadow maps and runs it over tiles.
 */
#include "BenchShared.h"

#include "image/ParallelParts.h"
#include "renderkit/reflection/ReflectionMapCache.h"
#include "renderkit/reflection/ReflectionMapServices.h"
#include "renderkit/shading/GlassShading.h"

#include <QDir>
#include <QImage>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <cmath>
#include <memory>

using namespace lustrane;
using namespace lustrane::bench;

namespace {

// A 1024 × 512 map written to a temporary factory folder.
struct MapFolder {
    // Deletes the folder on destruction, so a MapFolder has to live until its map has been read.
    QTemporaryDir root;
    MapFolder() {
        QDir().mkpath(root.path() + QStringLiteral("/ReflectionMaps"));
        QImage image(1024, 512, QImage::Format_RGB32);
        for (int y = 0; y < 512; ++y)
            for (int x = 0; x < 1024; ++x)
                image.setPixel(x, y, qRgb((x * 7) & 255, (y * 3) & 255, ((x ^ y) * 5) & 255));
        image.save(root.path() + QStringLiteral("/ReflectionMaps/bench.png"));
        ReflectionMapServices s;
        const QString path = root.path();
        // The path is captured by value because the services stay set after this MapFolder is
        // gone.
        s.factorySettingsFolder = [path] { return path; };
        setReflectionMapServices(s);
    }
    ReflectionMapValue value() const {
        ReflectionMapValue v;
        v.mode = ReflectionMapValue::kModeFromFile;
        v.factory = true;
        v.strength = 50;
        v.blur = 50;
        v.fileName = QStringLiteral("bench.png");
        return v;
    }
};

void BM_ReflectionMapPreparation1024x512(benchmark::State& state) {
    MapFolder folder;
    DummyAbortTester never;
    for (auto _ : state) {
        // A new cache in each iteration, so that nothing prepared by the one before can be reused.
        ReflectionMapCache cache;
        setupReflectionMap(cache, folder.value(), PixelFormat::rgb(true), true, never, nullptr);
        benchmark::DoNotOptimize(cache.levelCount);
    }
    reportMegapixels(state, 1024.0 * 512.0);
}
BENCHMARK(BM_ReflectionMapPreparation1024x512)->Unit(benchmark::kMillisecond)->UseRealTime();

// A dome of glass over most of the picture, lit and with a map, as a Glass render shades it.
struct GlassBenchScene {
    // Members are initialised in the order of their declaration, so bounds and format must stand
    // before the images built from them.
    const Rect bounds{0, 0, kWidth, kHeight};
    const PixelFormat format = PixelFormat::rgb(true);
    Image<uchar> source{format, bounds};
    SingleChannelImage<uchar> mask{bounds};
    SingleChannelImage<float> heights{bounds.inflated(1)};
    MapFolder folder;
    DummyAbortTester never;
    ReflectionMapCache map;
    LightSource<float> light;
    Image<uchar> output{format, bounds};
    GlassShading<uchar> g;

    GlassBenchScene() {
        const double cx = kWidth / 2.0, cy = kHeight / 2.0, radius = kHeight * 0.45;
        for (int y = -1; y <= kHeight; ++y)
            for (int x = -1; x <= kWidth; ++x) {
                const double d = std::hypot(x - cx, y - cy);
                // The height grows by 0.5 per pixel inwards and stops at 50: 40 pixels inside the
                // rim it is 20, and from 100 pixels on it is 50.
                heights.at(x, y) = d < radius ? float(std::min(50.0, (radius - d) * 0.5)) : 0.0f;
                if (bounds.contains(IntPoint{x, y})) {
                    // Coverage ramps up over the one pixel inside the rim: half a pixel in gives
                    // 127, a whole pixel or more gives 255.
                    mask.at(x, y) = static_cast<uchar>(255.0 * std::min(1.0, std::max(0.0, radius - d)));
                    uchar* p = source.pixelPtr(x, y);
                    p[0] = uchar(x);
                    p[1] = uchar(y);
                    p[2] = uchar(x + y);
                    p[3] = 255;
                }
            }
        setupReflectionMap(map, folder.value(), format, true, never, nullptr);
        LightingValue lighting;
        lighting.setDefaults();
        light = LightSource<float>(makeLighting(lighting), format);
        g.bind(source, mask, output);
        // From here g holds addresses of the scene's own members, so a copied or moved scene would
        // still point at the old one.
        g.heights = &heights;
        g.light = &light;
        g.objectRect = bounds;
        g.maxHeight = 50.0f;
        g.refraction = 0.5f;
        g.opacity = 0.5f;
        g.tinting = 0.3f;
        g.innerShadow = 0.5f;
        g.map = &map;
        g.reflectionStrength = 0.25f;
        g.dropShadow = 0.5f;
        g.shadowBlur = 5.0f;
        g.shadowDistance = 5.0f;
        g.shadowGlow = 0.2f;
    }
};

void BM_GlassShading8(benchmark::State& state) {
    GlassBenchScene scene;
    for (auto _ : state) {
        // Shading writes into output, so each iteration starts again from the source pixels; this
        // copy is part of the timed work.
        scene.output.copyOverlapFrom(scene.source);
        // As a render does it: the shadow maps once, then the tiles on the pool.
        const GlassShadowMaps maps =
            buildGlassShadowMaps8(scene.mask, scene.light, 5.0f, 5.0f, scene.never, nullptr, 0, 1);
        // The copy still points at the scene's heights, light and map. Its shadow maps belong to
        // this iteration and must outlive the tile calls below.
        GlassShading<uchar> shared = scene.g;
        shared.shadowMaps = &maps;
        ParallelParts::forEachRect(scene.bounds.splitIntoTiles(512),
                                   [&](const Rect& tile) { shared.render(tile, scene.never, nullptr); });
        benchmark::DoNotOptimize(scene.output.data());
    }
    reportMegapixels(state, double(kWidth) * kHeight);
}
BENCHMARK(BM_GlassShading8)->Unit(benchmark::kMillisecond)->UseRealTime();

// The part of BM_GlassShading8 that builds the two shadow maps.
void BM_GlassShadowMaps8(benchmark::State& state) {
    GlassBenchScene scene;
    for (auto _ : state) {
        const GlassShadowMaps maps =
            buildGlassShadowMaps8(scene.mask, scene.light, 5.0f, 5.0f, scene.never, nullptr, 0, 1);
        benchmark::DoNotOptimize(maps.dropShadow->data());
    }
    reportMegapixels(state, double(kWidth) * kHeight);
}
BENCHMARK(BM_GlassShadowMaps8)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace
