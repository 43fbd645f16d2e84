#include "BenchShared.h"

#include <cstdio>
#include <map>

namespace lustrane::bench {

namespace {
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

} // namespace lustrane::bench
