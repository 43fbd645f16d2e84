/*
 * Times the drawing of hair-like ribbons, with the strands built beforehand so that the drawing
 * alone is measured. makeStrands traces a curved centre line for each strand and turns it into
 * sections with a left edge, a right edge and a colour. strandRibbons then draws them in order
 * onto a layer that it clears with the clock stopped. The benchmarks differ in sample depth and in
 * the strands' width, softness and length.
 */
#include "BenchShared.h"

#include "image/Image.h"
#include "renderkit/raster/PatternRasterizer.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <random>
#include <vector>

using namespace lustrane;
using namespace lustrane::bench;
using namespace lustrane::LustraneRasterize;

namespace {

// Fur-like strands over one render part: traced with step 1, bending towards a main direction,
// fading in at the root and out at the tip, in random order and dense enough that every pixel is
// drawn about 23 times.
struct StrandSet {
    double width;
    double softness;
    double length;
};

template <class T>
std::vector<std::vector<RibbonSection<T>>> makeStrands(const Rect& part, const StrandSet& set,
                                                       const PixelFormat& format) {
    constexpr double full = SampleTraits<T>::full;
    // The fixed seed gives the same strands in every run with the same standard library, so
    // timings can be compared.
    std::mt19937 random(4711);
    std::uniform_real_distribution<double> unit(0.0, 1.0);
    const double pixelsPerStrand = set.length * set.width;
    // The number of strands follows from the part's area: a width of 10.2 and a length of 123 give
    // 29294824 / 1254.6, cut to 23349.
    const int count = static_cast<int>(23.0 * part.width() * part.height() / pixelsPerStrand);
    // Roots may lie up to a strand's length outside the part, so strands also enter across its
    // borders.
    const Rect roots = part.inflated(static_cast<int>(set.length));
    const double mainAngle = 1.2;
    // The pull per step is 2.75 / length, so over a whole strand it adds up to about the same
    // amount, whether the strand is long or short.
    const Point drift = Point(std::cos(mainAngle), std::sin(mainAngle)) * (0.1 * 0.5 * 55.0 / set.length);
    std::vector<std::vector<RibbonSection<T>>> strands;
    std::vector<Point> points;
    for (int s = 0; s < count; ++s) {
        Point p(roots.left + unit(random) * roots.width(), roots.top + unit(random) * roots.height());
        const double angle = mainAngle + 0.8 * (unit(random) - 0.5);
        Point d(std::cos(angle), std::sin(angle));
        points.assign(1, p);
        // A length of 123 gives 123 steps and 124 points, and 8.3 gives 9 steps and 10 points. A
        // positive length yields at least two points, which the division by n - 1 below needs.
        for (double travelled = 0.0; travelled < set.length; travelled += 1.0) {
            p = p + d;
            points.push_back(p);
            d = d + drift;
            // Back to unit length, so that the next step is again one pixel long.
            d = d / std::sqrt(d.x * d.x + d.y * d.y);
        }
        const std::size_t n = points.size();
        Pixel<T> colour(format);
        for (int i = 0; i < format.colourChannels; ++i)
            colour.colorSamples()[i] = static_cast<T>(unit(random) * full);
        std::vector<RibbonSection<T>> ribbon(n, RibbonSection<T>{{}, {}, colour});
        for (std::size_t k = 0; k < n; ++k) {
            // The direction at a point comes from its two neighbours; the first and last points
            // use themselves in place of the missing one.
            const Point& a = points[k == 0 ? 0 : k - 1];
            const Point& b = points[k + 1 < n ? k + 1 : k];
            const Point e = b - a;
            const double l = std::sqrt(e.x * e.x + e.y * e.y);
            const Point normal = Point(e.y, -e.x) / l;
            // Half the width goes to each side of the centre line, so the two edges are set.width
            // apart.
            ribbon[k].left = points[k] + normal * (set.width * 0.5);
            ribbon[k].right = points[k] - normal * (set.width * 0.5);
            const double along = double(k) / double(n - 1);
            // Alpha rises over the first 30 % and falls over the last 20 %: it is half at 0.15 and
            // at 0.9 of the length, and 0 at both ends.
            const double fade = std::min({1.0, along / 0.3, (1.0 - along) / 0.2});
            *ribbon[k].colour.alphaSample() = static_cast<T>(full * std::max(0.0, fade) + 0.5);
        }
        strands.push_back(std::move(ribbon));
    }
    return strands;
}

// One thread draws every strand of a part onto a cleared RGBA layer.
template <class T> void strandRibbons(benchmark::State& state, const StrandSet& set) {
    const Rect part(0, 0, 962, 1324);
    const PixelFormat format = PixelFormat::rgb(true);
    const auto strands = makeStrands<T>(part, set, format);
    Image<T> layer(format, part);
    for (auto _ : state) {
        state.PauseTiming();
        // Strands would otherwise be drawn over those of the last iteration. The clearing is left
        // out of the time.
        layer.fillRect(T(0), part);
        state.ResumeTiming();
        for (const auto& ribbon : strands) {
            // Decided at compile time, so the call for the other sample type is never
            // instantiated.
            if constexpr (sizeof(T) == 1)
                drawSegmentQuads8(layer, ribbon, set.softness, false, Rect());
            else
                drawSegmentQuads16(layer, ribbon, set.softness, false, Rect());
        }
        benchmark::DoNotOptimize(layer.rowPtr(0));
    }
    state.counters["strands/s"] =
        benchmark::Counter(double(strands.size()) * double(state.iterations()), benchmark::Counter::kIsRate);
    reportMegapixels(state, double(part.width()) * part.height());
}

void BM_StrandRibbonsWide8(benchmark::State& state) {
    strandRibbons<uchar>(state, {10.2, 4.47, 123.0});
}
void BM_StrandRibbonsFine8(benchmark::State& state) {
    strandRibbons<uchar>(state, {3.2, 1.4, 60.0});
}
// The hair of a preview's low-resolution pass: a few quads per strand, so each strand's own
// set-up counts as much as its pixels.
void BM_StrandRibbonsShort8(benchmark::State& state) {
    strandRibbons<uchar>(state, {3.2, 1.4, 8.3});
}
void BM_StrandRibbonsWide16(benchmark::State& state) {
    strandRibbons<ushort>(state, {10.2, 4.47, 123.0});
}
BENCHMARK(BM_StrandRibbonsWide8)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_StrandRibbonsFine8)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_StrandRibbonsShort8)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_StrandRibbonsWide16)->Unit(benchmark::kMillisecond)->Iterations(3);

} // namespace
