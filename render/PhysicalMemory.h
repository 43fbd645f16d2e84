#pragma once

#include <cstdint>
#include <functional>

namespace lustrane {

// Total physical memory of the machine in bytes, asked afresh on every call.
std::uint64_t totalPhysicalMemory();

// Replaces the answer of totalPhysicalMemory (tests); an empty function goes
// back to asking the system.
void setPhysicalMemoryProvider(std::function<std::uint64_t()> provider);

} // namespace lustrane
