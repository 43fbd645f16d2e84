/*
 * Keeps timings from separate benchmarks until a comparison can be printed, and sets up and times
 * GEGL graphs when GEGL is built in. Benchmarks store seconds under a name, and the comparison
 * prints only if both names are present.
 */
#include "BenchShared.h"

#include <cstdio>
#include <map>
#include <vector>

namespace lustrane::bench {

namespace {
// Function-local, so the map exists whichever caller comes first.
std::map<std::string, double>& results() {
    static std::map<std::string, double> r;
    return r;
}
} // namespace

void recordSeconds(const std::string& name, double seconds) {
    results()[name] = seconds;
}

void printComparisons() {
    const auto& r = results();
    const auto ours = r.find("turbulence5");
    const auto theirs = r.find("gegl_perlin5");
    if (ours != r.end() && theirs != r.end() && ours->second > 0)
        std::printf("5-octave turbulence %dx%d: %.3f s, gegl:perlin-noise: %.3f s, speed-up %.2fx\n", kWidth,
                    kHeight, ours->second, theirs->second, theirs->second / ours->second);
}

#ifdef LUSTRANE_HAVE_GEGL
GeglNode* newSingleThreadGeglGraph() {
    gegl_init(nullptr, nullptr);
    // gegl_config needs gegl_init to have run.
    g_object_set(gegl_config(), "threads", 1, nullptr);
    return gegl_node_new();
}

double bestGeglBlitSeconds(benchmark::State& state, GeglNode* graph, GeglNode* node) {
    std::vector<float> out(static_cast<std::size_t>(kWidth) * kHeight);
    const GeglRectangle rect = {0, 0, kWidth, kHeight};
    const double best = bestSeconds(state, [&] {
        gegl_node_blit(node, 1.0, &rect, babl_format("Y float"), out.data(), GEGL_AUTO_ROWSTRIDE,
                       GEGL_BLIT_DEFAULT);
        benchmark::DoNotOptimize(out.data());
    });
    // Releases the graph and the child nodes it owns, so the caller must not use node afterwards.
    g_object_unref(graph);
    return best;
}
#endif

} // namespace lustrane::bench
