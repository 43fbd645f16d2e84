#include "effects/animalfur/SheenLevel.h"

#include <algorithm>
#include <cmath>

namespace lustrane {

namespace {

constexpr int kIntervals = 2048;
// Far above the rounding of the bounds' few operations and of std::pow's own result.
constexpr double kMargin = 1e-12;

} // namespace

void SheenLevel::prepare(double exponent, double lowest) {
    m_exponent = exponent;
    m_knots.clear();
    if (!(exponent >= 1.0 && exponent < 1e6) || !(lowest > 0.0 && lowest < 1.0))
        return;
    const double step = (1.0 - lowest) / kIntervals;
    // Knots closer than this would not stay apart in doubles.
    if (!(step > 1e-9))
        return;
    m_lowest = lowest;
    m_inverseStep = 1.0 / step;
    m_knots.resize(kIntervals + 1);
    for (int i = 0; i <= kIntervals; ++i) {
        Knot& k = m_knots[std::size_t(i)];
        k.c = i == kIntervals ? 1.0 : lowest + i * step;
        k.power = std::pow(k.c, exponent);
        k.tangent = exponent * k.power / k.c;
    }
    for (int i = 0; i < kIntervals; ++i) {
        Knot& k = m_knots[std::size_t(i)];
        const Knot& next = m_knots[std::size_t(i) + 1];
        k.chord = (next.power - k.power) / (next.c - k.c);
    }
    m_knots.back().chord = 0.0;
}

int SheenLevel::at(double b, double c, int full) const {
    if (!m_knots.empty() && c >= m_lowest && c < 1.0) {
        std::size_t i =
            std::min(static_cast<std::size_t>((c - m_lowest) * m_inverseStep), m_knots.size() - 2);
        // The knot at or below c, whatever the rounding of the index.
        while (i > 0 && m_knots[i].c > c)
            --i;
        while (m_knots[i + 1].c <= c)
            ++i;
        const Knot& k = m_knots[i];
        const Knot& next = m_knots[i + 1];
        const double upper = (k.power + k.chord * (c - k.c)) * (1.0 + kMargin);
        const double lower =
            std::max(k.power + k.tangent * (c - k.c), next.power + next.tangent * (c - next.c)) *
            (1.0 - kMargin);
        if (lower <= upper && lower >= 0.0) {
            const int high = levelOf(b, upper, full);
            if (high == levelOf(b, lower, full))
                return high;
        }
    }
    return levelOf(b, std::pow(c, m_exponent), full);
}

} // namespace lustrane
