#pragma once

namespace lustrane {

// Registers the window's compiled-in pictures (a static library's resources
// are not registered by themselves). Safe to call more than once.
void ensureUiResources();

} // namespace lustrane
