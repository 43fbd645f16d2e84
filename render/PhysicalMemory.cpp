/*
 * Reports the machine's physical memory from an installed provider or else from sysconf, with a
 * mutex guarding the provider.
 */
#include "render/PhysicalMemory.h"

#include <mutex>
#include <utility>

#include <unistd.h>

namespace lustrane {

namespace {
std::mutex g_providerMutex;
std::function<std::uint64_t()> g_provider;

std::uint64_t systemPhysicalMemory() {
    const long pages = sysconf(_SC_PHYS_PAGES);
    const long pageSize = sysconf(_SC_PAGESIZE);
    // sysconf returns -1 for a value it cannot give; 0 then means unknown.
    if (pages <= 0 || pageSize <= 0)
        return 0;
    return static_cast<std::uint64_t>(pages) * static_cast<std::uint64_t>(pageSize);
}
} // namespace

std::uint64_t totalPhysicalMemory() {
    std::function<std::uint64_t()> provider;
    {
        std::lock_guard<std::mutex> lock(g_providerMutex);
        // Called from a copy outside the lock, a provider may itself call
        // setPhysicalMemoryProvider.
        provider = g_provider;
    }
    return provider ? provider() : systemPhysicalMemory();
}

void setPhysicalMemoryProvider(std::function<std::uint64_t()> provider) {
    std::lock_guard<std::mutex> lock(g_providerMutex);
    g_provider = std::move(provider);
}

} // namespace lustrane
