#pragma once

#include "filter/ParameterMap.h"
#include "image/VTImageBuffer.h"
#include "image/VTResult.h"

#include <QDateTime>

#include <functional>
#include <memory>

namespace lustrane {

// Receives one "FinalRender" usage event per rendered image: the result, when
// the render started, its input (may be empty: then the host's current image)
// and its parameters. The usage statistics install it.
using FinalRenderEventRecorder =
    std::function<void(VTResult result, const QDateTime& start, const std::shared_ptr<VTImageBuffer>& input,
                       const ParameterMap& parameters)>;

void setFinalRenderEventRecorder(FinalRenderEventRecorder recorder);

// Hands the event to the installed recorder; does nothing without one and
// never throws: the render loops do not depend on it.
void recordFinalRenderEvent(VTResult result, const QDateTime& start,
                            const std::shared_ptr<VTImageBuffer>& input, const ParameterMap& parameters);

} // namespace lustrane
