#include "image/RandomGenerator.h"
#include "image/math/StableMath.h"

#include <cmath>
#include <ctime>

namespace lustrane {

namespace {

// The low 32 bits of the time in seconds, read as a signed value.
int clockSeconds() {
    const std::int64_t seconds = static_cast<std::int64_t>(std::time(nullptr));
    return static_cast<std::int32_t>(static_cast<std::uint32_t>(static_cast<std::uint64_t>(seconds)));
}

} // namespace

std::int32_t RandomGenerator::seededState(int s) {
    std::int32_t r = s % (kModulus - 1);
    if (r < 0)
        r += kModulus - 1;
    return step(r + 1);
}

RandomGenerator::RandomGenerator() : m_seed(seededState(clockSeconds())) {}

RandomGenerator::RandomGenerator(int seed) : m_seed(seededState(seed)) {}

void RandomGenerator::setSeed(int seed) {
    m_seed = seededState(seed);
}

int RandomGenerator::clockSeed() {
    m_seed = seededState(clockSeconds());
    return m_seed;
}

double RandomGenerator::gaussian(double mean, double deviation) {
    if (m_hasSpareGaussian) {
        m_hasSpareGaussian = false;
        return m_spareGaussian * deviation + mean;
    }
    double u, v, r;
    do {
        u = next() / kModulusD * 2.0 - 1.0;
        v = next() / kModulusD * 2.0 - 1.0;
        r = u * u + v * v;
    } while (!(r > 0.0 && r < 1.0));
    const double f = std::sqrt(-2.0 * stableLog(r) / r);
    // Kept unscaled so that the next call applies its own mean and deviation.
    m_spareGaussian = v * f;
    m_hasSpareGaussian = true;
    return u * f * deviation + mean;
}

} // namespace lustrane
