#pragma once

#include "platform/NamedSharedMemory.h"

#include <cstdint>
#include <memory>
#include <string>

namespace lustrane::platform {

// An auto-reset event shared between processes by name: a robust
// process-shared mutex, a condition on the monotonic clock and a flag, in a
// shared block of its own (0600). A set with nobody waiting stays set until
// one wait consumes it.
class NamedEvent {
public:
    enum class WaitResult { Signalled, TimedOut, Failed };

    // Null when the system refuses.
    static std::unique_ptr<NamedEvent> createOrOpen(const std::string& name);
    // Null when no event of that name exists.
    static std::unique_ptr<NamedEvent> open(const std::string& name);

    // Flag = 1 and wake one waiter.
    bool set();
    // Until the flag is 1 (then clears it) or the time has run out.
    WaitResult wait(std::uint32_t milliseconds);

private:
    explicit NamedEvent(std::unique_ptr<NamedSharedMemory> memory) : m_memory(std::move(memory)) {}
    std::unique_ptr<NamedSharedMemory> m_memory;
};

} // namespace lustrane::platform
