#include "effects/animalfur/SheenLevel.h"
#include "tests/support/CpuLevelTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <random>
#include <vector>

using namespace lustrane;

namespace {

int exactLevel(double b, double c, double e, int full) {
    return static_cast<int>(std::clamp(b * std::pow(c, e), 0.0, 1.0) * full);
}

// The floor below which no sheen shows at strength 1, as the strand painter takes it.
double floorOf(double intensity, double e, int full) {
    return std::pow(1.0 / (intensity * full), 1.0 / e) * (1.0 - 1e-6);
}

TEST(SheenLevel, EveryLevelIsThePowersOwn) {
    const struct {
        double exponent, intensity;
        int full;
    } cases[] = {{3.0, 1.0, 255},   {17.25, 0.8, 255},  {103.0, 1.0, 255},   {203.0, 0.35, 255},
                 {3.0, 1.0, 32768}, {57.7, 0.9, 32768}, {203.0, 1.0, 32768}, {1.0, 1.0, 255}};
    std::mt19937 random(5);
    std::uniform_real_distribution<double> unit(0.0, 1.0);
    for (const auto& t : cases) {
        SCOPED_TRACE(testing::Message() << t.exponent << " " << t.intensity << " " << t.full);
        const double lowest = floorOf(t.intensity, t.exponent, t.full);
        SheenLevel level;
        level.prepare(t.exponent, lowest);
        int wrong = 0;
        // An odd count: the four-lane batches leave a tail.
        std::vector<double> bs, cs;
        for (int i = 0; i < 200001; ++i) {
            // Mostly where the sheen shows, and the ends of the range and beyond them.
            double c = lowest + (1.0 - lowest) * unit(random);
            if (i % 50 == 0)
                c = std::nextafter(1.0, i % 100 == 0 ? 2.0 : 0.0);
            if (i % 70 == 0)
                c = lowest * unit(random);
            const double b = (i % 3 == 0 ? 1.0 : unit(random)) * t.intensity;
            wrong += level.at(b, c, t.full) != exactLevel(b, c, t.exponent, t.full);
            bs.push_back(b);
            cs.push_back(c);
        }
        EXPECT_EQ(wrong, 0);
        // The batch gives the same levels at every level of lanes, and nothing below the floor.
        for (simd::CpuLevel lanes : test::cpuLevels()) {
            const simd::CpuLevelCap cap(lanes);
            std::vector<int> levels(cs.size(), -1);
            level.levels(bs.data(), cs.data(), lowest, t.full, levels.data(), cs.size());
            int wrongInBatch = 0;
            for (std::size_t i = 0; i < cs.size(); ++i)
                wrongInBatch +=
                    levels[i] != (cs[i] < lowest ? 0 : exactLevel(bs[i], cs[i], t.exponent, t.full));
            EXPECT_EQ(wrongInBatch, 0) << simd::levelName(lanes);
        }
    }
}

TEST(SheenLevel, WithoutAGridEveryLevelComesFromPow) {
    // Exponents below one (concave powers), no range, and an unprepared level.
    const struct {
        double exponent, lowest;
    } cases[] = {{0.5, 0.2}, {3.0, 1.0}, {3.0, 0.0}, {3.0, std::nan("")}};
    for (const auto& t : cases) {
        SheenLevel level;
        level.prepare(t.exponent, t.lowest);
        const std::vector<double> cs = {0.0, 0.3, 0.5, 0.999, 1.0}, bs(cs.size(), 0.9);
        std::vector<int> levels(cs.size(), -1);
        level.levels(bs.data(), cs.data(), 0.0, 255, levels.data(), cs.size());
        for (std::size_t i = 0; i < cs.size(); ++i) {
            EXPECT_EQ(level.at(0.9, cs[i], 255), exactLevel(0.9, cs[i], t.exponent, 255))
                << t.exponent << " " << cs[i];
            EXPECT_EQ(levels[i], exactLevel(0.9, cs[i], t.exponent, 255)) << t.exponent << " " << cs[i];
        }
    }
    const SheenLevel fresh;
    EXPECT_EQ(fresh.at(0.9, 0.7, 255), exactLevel(0.9, 0.7, 1.0, 255));
}

} // namespace
