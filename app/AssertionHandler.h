#pragma once

#include <functional>

namespace lustrane {

// The one process-wide place that failed assertions go to. main installs it
// first; until the window exists its hook writes to the debug output.
class AssertionHandler {
public:
    // (file, line, function) → true to go on reporting further failures.
    using Hook = std::function<bool(const char* file, unsigned line, const char* function)>;

    static void install(Hook hook);
    // Calls the hook; a hook that answered false is not called again.
    static void fail(const char* file, unsigned line, const char* function);
    // The hook that writes "Assertion failed on line …" to the debug output.
    static bool logToDebugOutput(const char* file, unsigned line, const char* function);
};

} // namespace lustrane
