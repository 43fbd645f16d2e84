#include "filter/values/ColorConversion.h"

#include <mutex>
#include <shared_mutex>

namespace lustrane {

namespace {
// Conversions hold the lock shared while they run the hook; replacing the
// hook takes it exclusively, so it waits for them and none starts on a hook
// that is being taken away.
std::shared_mutex& hookLock() {
    static std::shared_mutex lock;
    return lock;
}
ColorConversionHook currentHook = nullptr;

void copyComponents(const std::uint16_t* from, std::uint16_t* to) {
    if (from == to)
        return;
    for (int i = 0; i < 4; ++i)
        to[i] = from[i];
}
} // namespace

void setColorConversionHook(ColorConversionHook hook) {
    std::unique_lock<std::shared_mutex> guard(hookLock());
    currentHook = hook;
}

void waitForColorConversions() {
    std::unique_lock<std::shared_mutex> guard(hookLock());
}

void convertColor(int fromSpace, const std::uint16_t* from, int toSpace, std::uint16_t* to) {
    if (fromSpace == toSpace) {
        copyComponents(from, to);
        return;
    }
    std::shared_lock<std::shared_mutex> guard(hookLock());
    if (!currentHook) {
        copyComponents(from, to);
        return;
    }
    currentHook(fromSpace, from, toSpace, to);
}

} // namespace lustrane
