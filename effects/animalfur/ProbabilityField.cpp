/*
 * Turns p into a count of yes slots packed at the front of the answer table; contains() scatters
 * them through permutation and indexTable.
 */
#include "effects/animalfur/ProbabilityField.h"

#include <cmath>

namespace lustrane {

ProbabilityField::ProbabilityField(double p, std::int32_t seed, bool seamless_, std::int32_t tileWidth_,
                                   std::int32_t tileHeight_)
    : NewField(seed, seamless_, tileWidth_, tileHeight_, kTableSize) {
    int yes = 0;
    // NaN would fail both comparisons and reach the int cast. Tiny p rounds away: 0.0001 gives
    // floor(0.4096 + 0.5) = 0.
    if (std::isfinite(p))
        yes = p >= 1.0 ? kTableSize : p <= 0.0 ? 0 : static_cast<int>(std::floor(kTableSize * p + 0.5));
    for (int k = 0; k < kTableSize; ++k)
        m_answer[k] = k < yes ? 1 : 0;
}

int ProbabilityField::yesCount() const {
    int n = 0;
    for (std::uint8_t a : m_answer)
        n += a;
    return n;
}

} // namespace lustrane
