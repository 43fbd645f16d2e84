#pragma once

#include <QtGlobal>

#include <cstdint>

namespace lustrane {

// The seeded generator behind every "Random Seed" parameter: Park-Miller minimal standard
// (multiplier 16807, modulus 2^31 - 1). Renders must repeat exactly on every machine, so every
// draw below advances the state by a fixed number of steps and uses plain double arithmetic.
// Not thread-safe: each task owns its generator; a copy continues the sequence independently.
class RandomGenerator {
public:
    static constexpr std::int32_t kModulus = 2147483647;
    static constexpr double kModulusD = 2147483647.0;

    // Seeded from the current time in seconds.
    RandomGenerator();
    explicit RandomGenerator(int seed);

    // Same mapping as the constructor; a held Gaussian spare is kept.
    void setSeed(int seed);
    // Re-seeds from the clock like the clock constructor (spare kept) and returns the new state,
    // which is the value the clock constructor would have stored.
    int clockSeed();

    // Current state, in 1 .. 2147483646.
    int seed() const { return m_seed; }
    bool hasSpareGaussian() const { return m_hasSpareGaussian; }

    // The new state, in 1 .. 2147483646.
    int next() {
        m_seed = step(m_seed);
        return m_seed;
    }
    // 0 .. n - 1; n > 0.
    int below(int n) {
        Q_ASSERT(n > 0);
        return next() % n;
    }
    // a .. b - 1; b > a. The width is taken in 64 bits so that any pair of ints works.
    int between(int a, int b) {
        Q_ASSERT(b > a);
        const std::int64_t width = std::int64_t(b) - a;
        return int(a + next() % width);
    }
    // In the open interval (0, 1).
    double uniform() { return next() / kModulusD; }
    double uniformTo(double x) { return next() / kModulusD * x; }
    double uniformBetween(double a, double b) { return next() / kModulusD * (b - a) + a; }
    bool chance(double p) { return next() / kModulusD < p; }

    // Scales the two components of v (any type with members x and y, built from {x, y}) by two
    // draws, x first.
    template <class Vector> Vector uniformVector(const Vector& v) {
        const double x = next() / kModulusD * v.x;
        const double y = next() / kModulusD * v.y;
        return Vector{x, y};
    }

    // Normal deviate by the polar method: two steps per attempt, none when the spare is returned.
    double gaussian(double mean, double deviation);

    // One Park-Miller step by Schrage's method (no intermediate exceeds 32 bits).
    static std::int32_t step(std::int32_t x) {
        x = 16807 * (x % 127773) - 2836 * (x / 127773);
        if (x <= 0)
            x += kModulus;
        return x;
    }

    // The state that seeding with s starts from: any int maps into 1 .. 2147483646, then one step.
    static std::int32_t seededState(int s);

private:
    std::int32_t m_seed;
    bool m_hasSpareGaussian = false;
    double m_spareGaussian = 0.0;
};

// A seed moved by a fixed offset for one use of it; the sum wraps instead of overflowing,
// so the largest seeds a preset may hold stay defined.
inline int offsetSeed(int seed, std::int64_t offset) {
    return static_cast<int>(static_cast<std::uint32_t>(seed) + static_cast<std::uint32_t>(offset));
}

} // namespace lustrane
