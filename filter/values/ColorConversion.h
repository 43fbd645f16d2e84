#pragma once

#include <cstdint>

namespace lustrane {

// Converts one colour between colour spaces through the host; installed by
// the filter service object. Render tasks call it from pool threads.
using ColorConversionHook = void (*)(int fromSpace, const std::uint16_t* from, int toSpace,
                                     std::uint16_t* to);

// Replaces the hook (null removes it). Returns only when no conversion through
// the previous hook is still running, so its owner may then go away.
void setColorConversionHook(ColorConversionHook hook);

// Returns once every conversion that started before the call has finished.
void waitForColorConversions();

// Equal spaces copy. Without a hook the components are copied unchanged.
void convertColor(int fromSpace, const std::uint16_t* from, int toSpace, std::uint16_t* to);

} // namespace lustrane
