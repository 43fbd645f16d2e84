#pragma once

#include <cstdint>

namespace lustrane {

// Result of a render step or of asynchronous pixel work.
using VTResult = std::int32_t;

constexpr VTResult kResultDone = 0;
constexpr VTResult kResultAborted = 1;
constexpr VTResult kResultFailed = -1;
constexpr VTResult kResultOutOfMemory = -108;

// Folds two results so that out of memory wins over failure, and failure over abort.
VTResult combineResults(VTResult a, VTResult b);

// 0 returns; 1 throws RenderAbortException; -108 throws std::bad_alloc; anything else RenderException.
void throwOnRenderResult(VTResult result);

} // namespace lustrane
