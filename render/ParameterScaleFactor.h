#pragma once

#include <cstdint>

namespace lustrane {

// The fraction of the bounds diagonal that 100 % of an adaptive size
// parameter stands for, as the parameter's registration gives it; 1.0 for a
// key that is not registered or registered without a factor.
float parameterScaleFactor(std::int32_t key);

} // namespace lustrane
