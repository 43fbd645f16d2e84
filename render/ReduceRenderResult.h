#pragma once

#include "image/VTResult.h"

namespace lustrane {

// Folds a task's result into the stage's: -108 over -1 over 1 over 0, whatever
// the order of arrival. Codes other than these four are ignored.
void reduceRenderResult(VTResult& accumulated, const VTResult& next);

} // namespace lustrane
