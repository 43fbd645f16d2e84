/*
 * Builds the value list that the shuffled index table picks from, either as handed in or spread
 * evenly over a range.
 */
#include "renderkit/fields/DoubleField.h"

#include <utility>

namespace lustrane {

DoubleField::DoubleField(std::int32_t seed, bool seamless, std::int32_t tableModulus,
                         std::vector<double> values)
    : NewField(seed, seamless, 0, 0, tableModulus), m_values(std::move(values)) {
    // Index table entries run up to tableModulus − 1, so a short list is padded with zeros to keep
    // every lookup inside it.
    m_values.resize(static_cast<std::size_t>(tableModulus < 1 ? 1 : tableModulus), 0.0);
}

DoubleField DoubleField::evenlySpread(std::int32_t seed, bool seamless, std::int32_t n, double low,
                                      double high) {
    std::vector<double> values(static_cast<std::size_t>(n < 1 ? 1 : n));
    // A single value would otherwise divide 0 by 0; it becomes low. Five values from 0 to 1 are 0,
    // 0.25, 0.5, 0.75 and 1.
    const double last = n > 1 ? double(n - 1) : 1.0;
    for (std::size_t k = 0; k < values.size(); ++k)
        values[k] = low + (double(k) / last) * (high - low);
    return DoubleField(seed, seamless, n, std::move(values));
}

} // namespace lustrane
