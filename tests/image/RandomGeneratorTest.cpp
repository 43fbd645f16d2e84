/*
 * Checks a multiplicative random generator whose state x becomes x * 16807 mod 2^31 - 1, along
 * with the draws built on it. Steps and seeding are compared with plain 64-bit arithmetic, and the
 * draws with formulas applied to the state that a copied generator reaches. Many comparisons are
 * exact, because the same seed has to give the same sequence bit for bit. Gaussian values come in
 * pairs, so a generator carries a spare value besides its state, and tests that count steps have
 * to allow for it.
 */
#include "image/RandomGenerator.h"

#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <cstdint>
#include <ctime>
#include <functional>
#include <vector>

using namespace lustrane;

namespace {

// States run from 1 to kM - 1; 0 would map to itself for ever. The type is 64-bit so that a
// product of two states, below 2^62, does not overflow.
constexpr std::int64_t kM = 2147483647;
// 16807 * 1407677000 = 1 (mod 2^31 - 1).
constexpr std::int64_t kInverse = 1407677000;

std::int64_t referenceStep(std::int64_t x) {
    return x * 16807 % kM;
}

// Seeding by the plain definition, in 64 bits.
std::int64_t referenceSeededState(std::int64_t s) {
    // The remainder of a negative seed is negative in C++, hence the correction to 0..kM - 2.
    // Adding 1 then rules out state 0. Seed -1 maps to kM - 1, and one step gives kM - 16807 =
    // 2147466840.
    std::int64_t r = s % (kM - 1);
    if (r < 0)
        r += kM - 1;
    return referenceStep(r + 1);
}

// A seed whose first draw yields the given state: walks the step backwards twice.
int seedWhoseFirstDrawIs(std::int64_t target) {
    // Seeding already makes one step and the first draw a second one, so the inverse is applied
    // twice. The target must lie in 1..kM - 1; subtracting 1 undoes the shift made in seeding.
    const std::int64_t before = target * kInverse % kM;
    const std::int64_t mapped = before * kInverse % kM;
    return int(mapped - 1);
}

// Steps needed to bring `from` to the state of `to`; -1 when not found soon.
int stepsBetween(RandomGenerator from, const RandomGenerator& to) {
    // The generator is taken by value, so the caller's copy does not advance.
    for (int n = 0; n < 1000; ++n) {
        if (from.seed() == to.seed())
            return n;
        from.next();
    }
    return -1;
}

struct Vec {
    double x, y;
};

} // namespace

// The stored value is the state after seeding, which is one step past seed + 1: seed 42 gives 43 *
// 16807 = 722701.
TEST(RandomGenerator, KnownSeedsAndFirstDraws) {
    struct Case {
        int seed;
        int stored;
        std::vector<int> draws;
    } cases[] = {
        {0, 16807, {282475249, 1622650073}},
        {1, 33614, {564950498, 1097816499}},
        {42, 722701, {1409017472}},
        {-1, 2147466840, {}},
    };
    for (const auto& c : cases) {
        RandomGenerator g(c.seed);
        EXPECT_EQ(g.seed(), c.stored) << c.seed;
        EXPECT_FALSE(g.hasSpareGaussian());
        for (int d : c.draws)
            EXPECT_EQ(g.next(), d) << c.seed;
    }
}

TEST(RandomGenerator, MinimalStandardTenThousandthValue) {
    // Seed 0 starts the classic sequence from x0 = 1, whose 10000th value is published.
    RandomGenerator g(0);
    // The stored seed is already the first value of the sequence, so 9999 draws lead to the
    // 10000th.
    int x = g.seed();
    for (int i = 1; i < 10000; ++i)
        x = g.next();
    EXPECT_EQ(x, 1043618065);
}

TEST(RandomGenerator, StepMatchesSixtyFourBitProduct) {
    // 127773 * 16807 is still below the modulus and 127774 * 16807 is above it, so these
    // neighbours test the point where reduction sets in.
    const std::int64_t states[] = {1, 2, 127772, 127773, 127774, 16807, kM / 2, kM - 2, kM - 1};
    for (std::int64_t s : states)
        EXPECT_EQ(RandomGenerator::step(std::int32_t(s)), referenceStep(s)) << s;

    std::int64_t ref = 1;
    std::int32_t x = 1;
    for (int i = 0; i < 200000; ++i) {
        ref = referenceStep(ref);
        x = RandomGenerator::step(x);
        ASSERT_EQ(x, ref) << i;
    }
}

TEST(RandomGenerator, SeedingMapsEveryIntIntoTheStateRange) {
    const int seeds[] = {0,          1,          2,       -1,      -2,          42,
                         2147483645, 2147483646, INT_MAX, INT_MIN, INT_MIN + 1, -2147483646};
    for (int s : seeds) {
        RandomGenerator g(s);
        EXPECT_EQ(g.seed(), referenceSeededState(s)) << s;
        EXPECT_GE(g.seed(), 1);
        EXPECT_LE(g.seed(), kM - 1);
    }
    // Seeds that differ by kM - 1 = 2147483646 share one state, so the int range does not give
    // wholly distinct sequences.
    struct Pair {
        int a, b;
    } same[] = {{0, 2147483646}, {1, INT_MAX}, {-1, 2147483645}};
    for (const auto& p : same) {
        RandomGenerator a(p.a), b(p.b);
        for (int i = 0; i < 5; ++i)
            EXPECT_EQ(a.next(), b.next()) << p.a << " " << p.b;
    }
}

TEST(RandomGenerator, SetSeedRestartsButKeepsSpareGaussian) {
    RandomGenerator g(7);
    // Leaves the second value of the pair as the spare. setSeed keeps it, so the next gaussian
    // call returns it without a step.
    g.gaussian(0, 1);
    ASSERT_TRUE(g.hasSpareGaussian());
    g.setSeed(42);
    EXPECT_EQ(g.seed(), RandomGenerator(42).seed());
    EXPECT_TRUE(g.hasSpareGaussian());
    const int before = g.seed();
    g.gaussian(0, 1);
    EXPECT_EQ(g.seed(), before);
}

TEST(RandomGenerator, ClockSeedFollowsTheTimeInSeconds) {
    bool compared = false;
    // The clock may move to the next second between the two readings. Such an attempt is dropped
    // and repeated, up to five times.
    for (int attempt = 0; attempt < 5 && !compared; ++attempt) {
        const std::time_t t0 = std::time(nullptr);
        RandomGenerator fromClock;
        RandomGenerator g(3);
        g.gaussian(0, 1);
        const int value = g.clockSeed();
        const std::time_t t1 = std::time(nullptr);
        if (t0 != t1)
            continue;
        // Just the low 32 bits of the time serve as the seed.
        const int low = std::int32_t(std::uint32_t(std::uint64_t(std::int64_t(t0))));
        EXPECT_EQ(fromClock.seed(), RandomGenerator(low).seed());
        EXPECT_FALSE(fromClock.hasSpareGaussian());
        EXPECT_EQ(value, fromClock.seed());
        EXPECT_EQ(g.seed(), value);
        EXPECT_TRUE(g.hasSpareGaussian());
        compared = true;
    }
    EXPECT_TRUE(compared);
}

TEST(RandomGenerator, EachDrawTakesOneStepAndUsesThatState) {
    // Each entry gives a draw and the same result computed from the state alone. The state is
    // below 2^31, so passing it as a double loses nothing.
    struct Case {
        const char* name;
        std::function<double(RandomGenerator&)> draw;
        std::function<double(double state)> expected;
    } cases[] = {
        {"next", [](RandomGenerator& g) { return g.next(); }, [](double s) { return s; }},
        {"below", [](RandomGenerator& g) { return g.below(1000); },
         [](double s) { return double(std::int64_t(s) % 1000); }},
        {"between", [](RandomGenerator& g) { return g.between(-50, 70); },
         [](double s) { return double(-50 + std::int64_t(s) % 120); }},
        {"uniform", [](RandomGenerator& g) { return g.uniform(); },
         [](double s) { return s / 2147483647.0; }},
        {"uniformTo", [](RandomGenerator& g) { return g.uniformTo(3.5); },
         [](double s) { return s / 2147483647.0 * 3.5; }},
        {"uniformBetween", [](RandomGenerator& g) { return g.uniformBetween(-0.7, 0.7); },
         [](double s) { return s / 2147483647.0 * (0.7 - -0.7) + -0.7; }},
        {"chance", [](RandomGenerator& g) { return g.chance(0.3); },
         [](double s) { return s / 2147483647.0 < 0.3 ? 1.0 : 0.0; }},
    };
    for (const auto& c : cases) {
        RandomGenerator g(12345);
        for (int i = 0; i < 1000; ++i) {
            // The copy advances by exactly one step, and equal seeds afterwards prove that the
            // draw did the same.
            RandomGenerator ref = g;
            const double state = ref.next();
            const double value = c.draw(g);
            ASSERT_EQ(g.seed(), ref.seed()) << c.name;
            // Exact: the arithmetic order is part of what makes renders repeat.
            ASSERT_EQ(value, c.expected(state)) << c.name << " draw " << i;
        }
    }
}

TEST(RandomGenerator, UniformVectorDrawsXThenY) {
    RandomGenerator g(99);
    RandomGenerator ref = g;
    const Vec v = g.uniformVector(Vec{10.0, -4.0});
    // The order matters: x takes the first state and y the second, so swapping them would change
    // the result for a given seed.
    const double sx = ref.next();
    const double sy = ref.next();
    EXPECT_EQ(v.x, sx / 2147483647.0 * 10.0);
    EXPECT_EQ(v.y, sy / 2147483647.0 * -4.0);
    EXPECT_EQ(g.seed(), ref.seed());
}

TEST(RandomGenerator, DrawsAtTheExtremeStatesStayInRange) {
    // States 1 and kM - 1 are the ends of the range, where a uniform value comes closest to 0 and
    // 1 without reaching either.
    const int lowSeed = seedWhoseFirstDrawIs(1);
    const int highSeed = seedWhoseFirstDrawIs(kM - 1);
    ASSERT_EQ(RandomGenerator(lowSeed).next(), 1);
    ASSERT_EQ(RandomGenerator(highSeed).next(), kM - 1);

    for (int seed : {lowSeed, highSeed}) {
        const double u = RandomGenerator(seed).uniform();
        EXPECT_GT(u, 0.0);
        EXPECT_LT(u, 1.0);
        EXPECT_TRUE(RandomGenerator(seed).chance(1.0));
        EXPECT_FALSE(RandomGenerator(seed).chance(0.0));
        const double t = RandomGenerator(seed).uniformBetween(2.0, 5.0);
        EXPECT_GT(t, 2.0);
        EXPECT_LT(t, 5.0);
        EXPECT_EQ(RandomGenerator(seed).below(1), 0);
        // The width, 2^32 - 1, does not fit an int. It exceeds any state, so the result is INT_MIN
        // plus the state.
        const int full = RandomGenerator(seed).between(INT_MIN, INT_MAX);
        EXPECT_LT(full, INT_MAX);
    }
    EXPECT_EQ(RandomGenerator(lowSeed).between(INT_MIN, INT_MAX), INT_MIN + 1);
    // The state is INT_MAX - 1: modulo INT_MAX it stays as it is, and modulo INT_MAX - 1 it
    // becomes 0.
    EXPECT_EQ(RandomGenerator(highSeed).below(INT_MAX), INT_MAX - 1);
    EXPECT_EQ(RandomGenerator(highSeed).below(INT_MAX - 1), 0);
}

TEST(RandomGenerator, IntegerDrawsCoverTheirWholeRange) {
    struct Case {
        int a, b;
    } cases[] = {{0, 1}, {0, 2}, {0, 7}, {-3, 4}, {100, 164}, {-10, -5}};
    RandomGenerator g(2024);
    for (const auto& c : cases) {
        // The upper end is exclusive, so there are b - a counters. The widest case has 64 values,
        // about 78 expected hits for each in 5000 draws.
        std::vector<int> seenBetween(c.b - c.a, 0), seenBelow(c.b - c.a, 0);
        for (int i = 0; i < 5000; ++i) {
            const int v = g.between(c.a, c.b);
            ASSERT_GE(v, c.a);
            ASSERT_LT(v, c.b);
            ++seenBetween[v - c.a];
            const int w = g.below(c.b - c.a);
            ASSERT_GE(w, 0);
            ASSERT_LT(w, c.b - c.a);
            ++seenBelow[w];
        }
        for (int k = 0; k < c.b - c.a; ++k) {
            EXPECT_GT(seenBetween[k], 0) << c.a << ".." << c.b << " misses " << c.a + k;
            EXPECT_GT(seenBelow[k], 0) << c.a << ".." << c.b << " misses " << k;
        }
    }
}

TEST(RandomGenerator, UniformMomentsAndChanceRate) {
    RandomGenerator g(31337);
    const int n = 200000;
    double sum = 0, sumSq = 0;
    int hits = 0;
    for (int i = 0; i < n; ++i) {
        const double u = g.uniform();
        ASSERT_GT(u, 0.0);
        ASSERT_LT(u, 1.0);
        sum += u;
        sumSq += u * u;
        hits += g.chance(0.25);
    }
    // A uniform value on 0..1 has mean 1/2 and variance 1/12. With the fixed seed the outcome is
    // the same on each run.
    const double mean = sum / n;
    EXPECT_NEAR(mean, 0.5, 0.005);
    EXPECT_NEAR(sumSq / n - mean * mean, 1.0 / 12.0, 0.002);
    EXPECT_NEAR(double(hits) / n, 0.25, 0.005);
}

TEST(RandomGenerator, GaussianStepsAndUnscaledSpare) {
    RandomGenerator g(5);
    const RandomGenerator fresh = g;
    g.gaussian(0.0, 1.0);
    // An attempt at a pair uses two draws and may be rejected, so the number of steps is even and
    // at least 2.
    const int first = stepsBetween(fresh, g);
    EXPECT_GE(first, 2);
    EXPECT_EQ(first % 2, 0);
    EXPECT_TRUE(g.hasSpareGaussian());

    const RandomGenerator afterFirst = g;
    g.gaussian(3.0, 2.0);
    EXPECT_EQ(g.seed(), afterFirst.seed());
    EXPECT_FALSE(g.hasSpareGaussian());

    // The pair comes back scaled by each call's own mean and deviation.
    RandomGenerator a(77), b(77);
    // The spare is kept unscaled: b2 must use its own mean -1 and deviation 0.5, not the 10 and 3
    // of the call that produced the pair.
    const double a1 = a.gaussian(0.0, 1.0);
    const double a2 = a.gaussian(0.0, 1.0);
    const double b1 = b.gaussian(10.0, 3.0);
    const double b2 = b.gaussian(-1.0, 0.5);
    EXPECT_DOUBLE_EQ(b1, a1 * 3.0 + 10.0);
    EXPECT_DOUBLE_EQ(b2, a2 * 0.5 - 1.0);
}

TEST(RandomGenerator, GaussianMatchesPolarMethodOnTheSameStream) {
    RandomGenerator g(8086);
    RandomGenerator ref = g;
    for (int i = 0; i < 500; ++i) {
        double u, v, r;
        // Repeats until the point lies inside the unit circle but not at its centre, where log(r)
        // / r has no finite value. u gives the first result and v the spare, so the order of the
        // draws counts.
        do {
            u = ref.next() / 2147483647.0 * 2 - 1;
            v = ref.next() / 2147483647.0 * 2 - 1;
            r = u * u + v * v;
        } while (r <= 0 || r >= 1);
        const double f = std::sqrt(-2 * std::log(r) / r);
        ASSERT_EQ(g.gaussian(1.5, 2.0), u * f * 2.0 + 1.5) << i;
        ASSERT_EQ(g.gaussian(-1.0, 0.25), v * f * 0.25 - 1.0) << i;
        ASSERT_EQ(g.seed(), ref.seed());
    }
}

TEST(RandomGenerator, GaussianMomentsAndCopiesContinueIndependently) {
    RandomGenerator g(1234);
    const int n = 200000;
    double sum = 0, sumSq = 0;
    int withinOne = 0;
    for (int i = 0; i < n; ++i) {
        const double x = g.gaussian(5.0, 2.0);
        sum += x;
        sumSq += x * x;
        withinOne += std::abs(x - 5.0) < 2.0;
    }
    const double mean = sum / n;
    EXPECT_NEAR(mean, 5.0, 0.02);
    EXPECT_NEAR(sumSq / n - mean * mean, 4.0, 0.06);
    // About 68.27 percent of a normal distribution lies within one deviation, here 2, of the mean.
    EXPECT_NEAR(double(withinOne) / n, 0.6827, 0.005);

    RandomGenerator a(9);
    a.gaussian(0, 1);
    // The copy takes over both the state and the waiting spare, so the two lists agree from their
    // first value, and drawing from a does not advance b.
    RandomGenerator b = a;
    std::vector<double> fromA, fromB;
    for (int i = 0; i < 5; ++i)
        fromA.push_back(a.gaussian(0, 1));
    for (int i = 0; i < 5; ++i)
        fromB.push_back(b.gaussian(0, 1));
    EXPECT_EQ(fromA, fromB);
}
