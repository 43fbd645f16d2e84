#pragma once

#include "renderkit/fields/NewField.h"

#include <cstdint>
#include <vector>

namespace lustrane {

// A repeatable pseudo-random double per pixel, without interpolation: the shuffled tables pick one
// of n values, so a pixel costs two masked reads and an XOR. Repeats every 4096 pixels.
class DoubleField : public NewField {
public:
    // values must hold tableModulus entries; they are used as given (the index table scatters them).
    DoubleField(std::int32_t seed, bool seamless, std::int32_t tableModulus, std::vector<double> values);
    // n values spread evenly from low to high.
    static DoubleField evenlySpread(std::int32_t seed, bool seamless, std::int32_t n, double low,
                                    double high);

    double valueAtPixel(std::int32_t x, std::int32_t y) const {
        return m_values[static_cast<std::size_t>(indexTable[(y & kTableMask) ^ permutation[x & kTableMask]])];
    }

private:
    std::vector<double> m_values;
};

} // namespace lustrane
