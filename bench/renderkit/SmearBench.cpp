#include "BenchShared.h"

#include "image/ParallelParts.h"
#include "renderkit/smoothing/SmearAlongField.h"

#include <benchmark/benchmark.h>

#include <cmath>

using namespace lustrane;
using namespace lustrane::bench;

namespace {

// An RGB image smeared along a swirl about its centre, length 50, in parts on the thread pool as a
// render's tasks would.
void BM_SmearSwirl8(benchmark::State& state) {
    const Rect bounds(0, 0, kWidth, kHeight);
    Image<uchar> source(PixelFormat::rgb(false), bounds);
    Image<uchar> destination(PixelFormat::rgb(false), bounds);
    SingleChannelImage<uchar> mask(bounds);
    SingleChannelImage<Vector2<float>> field(bounds);
    mask.fill(255);
    for (int y = 0; y < kHeight; ++y) {
        uchar* s = source.rowPtr(y);
        Vector2<float>* f = field.rowPtr(y);
        for (int x = 0; x < kWidth; ++x) {
            s[3 * x] = static_cast<uchar>(x * 7 + y);
            s[3 * x + 1] = static_cast<uchar>(x ^ y);
            s[3 * x + 2] = static_cast<uchar>(y * 3);
            const float dx = x - kWidth * 0.5f, dy = y - kHeight * 0.5f;
            const float r = std::sqrt(dx * dx + dy * dy) + 1.0f;
            f[x] = {-dy / r, dx / r};
        }
    }
    const DummyAbortTester never;
    for (auto _ : state) {
        ParallelParts::forEachPart(bounds, [&](const Rect& part) {
            VTResult result = 0;
            smearAlongField8(SmearDirection{}, result, source, mask, field, destination, part, 50, false, bounds,
                             never, nullptr, 0, 1);
        });
        benchmark::DoNotOptimize(destination.data());
    }
    reportMegapixels(state, double(kWidth) * kHeight);
}
BENCHMARK(BM_SmearSwirl8)->Unit(benchmark::kMillisecond)->Iterations(1)->UseRealTime();

} // namespace
