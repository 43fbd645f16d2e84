#pragma once

#include <cstdint>

namespace lustrane {

// The fraction of the bounds diagonal that 100 % of an adaptive size
// parameter stands for; 1.0 for a key not in the table.
float parameterScaleFactor(std::int32_t key);

// Number of keys in the table.
int parameterScaleFactorCount();

} // namespace lustrane
