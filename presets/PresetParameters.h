#pragma once

#include "filter/ParameterMap.h"

#include <cstdint>

namespace lustrane {

// The value under key as an int; 0 when the key is missing or the value does
// not convert.
int getIntParameter(const ParameterMap& parameters, std::int32_t key);

} // namespace lustrane
