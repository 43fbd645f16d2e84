/*
 * Merges one result into a running one by letting a code replace only those it outranks.
 */
#include "render/ReduceRenderResult.h"

namespace lustrane {

void reduceRenderResult(VTResult& accumulated, const VTResult& next) {
    switch (next) {
    case kResultOutOfMemory:
        accumulated = kResultOutOfMemory;
        break;
    case kResultFailed:
        // Out of memory is left standing here, so a later plain failure cannot hide it.
        if (accumulated == kResultDone || accumulated == kResultAborted)
            accumulated = kResultFailed;
        break;
    case kResultAborted:
        if (accumulated == kResultDone)
            accumulated = kResultAborted;
        break;
    default:
        break;
    }
}

} // namespace lustrane
