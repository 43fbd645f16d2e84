#pragma once

#include "filter/RenderPipeline.h"
#include "image/SampleTraits.h"
#include "image/VTResult.h"

namespace lustrane {

class RenderRequest;

// Renders the request's image at full size, tile by tile, every stage's tasks
// on Qt's global thread pool while the calling (main) thread runs a local
// event loop that reports progress every 33 ms. Never throws: failures come
// back as result codes (1 aborted, -1 failed, -108 out of memory, or a host's
// own code for a refused read or write).
VTResult finalRender(const RenderRequest& request);
VTResult finalRender8(const RenderRequest& request, RenderPipeline<uchar>* pipeline);
VTResult finalRender16(const RenderRequest& request, RenderPipeline<ushort>* pipeline);

} // namespace lustrane
