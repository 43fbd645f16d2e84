/*
 * Converts a four-component colour through a process-wide hook, or copies it when the spaces are
 * equal or no hook is set.
 */
#include "filter/ColorConversion.h"

#include <atomic>

namespace lustrane {

namespace {
std::atomic<ColorConversionHook> currentHook{nullptr};

void copyComponents(const std::uint16_t* from, std::uint16_t* to) {
    if (from == to)
        return;
    for (int i = 0; i < 4; ++i)
        to[i] = from[i];
}
} // namespace

void setColorConversionHook(ColorConversionHook hook) {
    currentHook.store(hook);
}

void convertColor(int fromSpace, const std::uint16_t* from, int toSpace, std::uint16_t* to) {
    // Loaded once, so the null test and the call see the same pointer even if the hook is changed
    // meanwhile.
    ColorConversionHook hook = currentHook.load();
    if (fromSpace == toSpace || !hook) {
        copyComponents(from, to);
        return;
    }
    hook(fromSpace, from, toSpace, to);
}

} // namespace lustrane
