#pragma once

namespace lustrane {

// Makes the process's statistics object the one that the application, the window, the
// preferences and both render loops report to. Called once by the program at start-up.
void installUsageStatistics();

} // namespace lustrane
