/*
 * Ranks results by severity to merge two of them, and turns a result into its exception.
 */
#include "image/VTResult.h"

#include "image/BadAllocation.h"
#include "image/RenderException.h"

namespace lustrane {

namespace {
int severity(VTResult r) {
    switch (r) {
    case kResultDone: return 0;
    case kResultAborted: return 1;
    case kResultOutOfMemory: return 3;
    // Unlisted codes count as failures too.
    default: return 2;
    }
}
} // namespace

// On equal severity a stays, so the first failure code survives.
VTResult combineResults(VTResult a, VTResult b) { return severity(b) > severity(a) ? b : a; }

void throwOnRenderResult(VTResult result) {
    switch (result) {
    case kResultDone: return;
    case kResultAborted: throw RenderAbortException();
    case kResultOutOfMemory: throw BadAllocation();
    default: throw RenderException();
    }
}

} // namespace lustrane
