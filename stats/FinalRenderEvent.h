#pragma once

#include "app/UsageStatistics.h"
#include "filter/ParameterMap.h"
#include "image/VTImageBuffer.h"
#include "image/VTResult.h"

#include <QDateTime>

#include <memory>

namespace lustrane {

// One "FinalRender" event, a report of its own: the result and, for a finished render,
// the setting and effect, the time taken and the image's size, depth and mask. Without
// an image the host's current image is described.
void recordFinalRenderStatistics(UsageStatistics& statistics, VTResult result, const QDateTime& start,
                                 std::shared_ptr<VTImageBuffer> image, ParameterMap parameters);

} // namespace lustrane
