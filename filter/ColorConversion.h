#pragma once

#include <cstdint>

namespace lustrane {

// Converts one colour between colour spaces through the host; installed by
// the filter service object and kept for the rest of the process.
using ColorConversionHook = void (*)(int fromSpace, const std::uint16_t* from, int toSpace,
                                     std::uint16_t* to);

void setColorConversionHook(ColorConversionHook hook);

// Equal spaces copy. Without a hook the components are copied unchanged.
void convertColor(int fromSpace, const std::uint16_t* from, int toSpace, std::uint16_t* to);

} // namespace lustrane
