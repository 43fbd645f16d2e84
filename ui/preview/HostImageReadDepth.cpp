/*
 * Keeps one shared depth counter, zero until a scope raises it.
 */
#include "ui/preview/HostImageReadDepth.h"

namespace lustrane {

int& hostImageReadDepth() {
    static int depth = 0;
    return depth;
}

} // namespace lustrane
