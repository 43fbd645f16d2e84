#pragma once

#include "filter/ParameterMap.h"
#include "image/PixelFormat.h"
#include "image/VTImageBuffer.h"
#include "image/VTResult.h"
#include "image/geometry/Rect.h"

#include <memory>

namespace lustrane {

class Filter;
class IHostAdapter;
class RowStreaming;
class ProgressAbortDelegate;

// One full-size render: filter, parameters, scale, rectangles, and where the
// pixels come from and go to. With a host adapter the pixels travel through
// it; without one the request's own buffers are read and written.
class RenderRequest {
public:
    using BufferPtr = std::shared_ptr<VTImageBuffer>;

    RenderRequest(IHostAdapter* host, ProgressAbortDelegate* delegate, std::shared_ptr<Filter> filter,
                  double scale, bool multithreaded, const ParameterMap& parameters, bool hasTransparencyMask,
                  bool laminor, const PixelFormat& pixelFormat, const Rect& imageBounds, const Rect& maskRect,
                  const Rect& wholeImageBounds, int imageTag, int renderMode, BufferPtr inputBuffer,
                  BufferPtr outputBuffer, BufferPtr scaledMaskBuffer, BufferPtr maskBuffer,
                  const Rect& scaledImageBounds = Rect(), const Rect& scaledMaskRect = Rect());

    // The stored rectangle, or the full-size one scaled and rounded when the stored one is empty.
    Rect scaledImageBounds() const;
    Rect scaledMaskRect() const;

    bool hasMask() const;
    // rect in full-size coordinates; fills destination where rect, the mask and destination overlap.
    VTResult readMask(const Rect& rect, VTImageBuffer& destination) const;
    // Fills destination (bounds in the coordinates of the image scaled to scaledSize) with input pixels.
    VTResult readInput(VTImageBuffer& destination, const IntSize& scaledSize) const;
    VTResult writeOutput(const VTImageBuffer& tile) const;

    IHostAdapter* host;
    ProgressAbortDelegate* delegate;
    std::shared_ptr<Filter> filter;
    double scale;
    bool multithreaded;
    bool hasTransparencyMask;
    ParameterMap parameters;
    PixelFormat pixelFormat;
    Rect imageBounds;
    Rect maskRect;
    Rect wholeImageBounds;
    Rect explicitScaledImageBounds;
    Rect explicitScaledMaskRect;
    int imageTag;
    int renderMode;
    bool laminor;
    BufferPtr inputBuffer;
    BufferPtr outputBuffer;
    BufferPtr scaledMaskBuffer;
    BufferPtr maskBuffer;
    // Set for a render whose rows come and go while it runs (own buffers only).
    RowStreaming* rows = nullptr;
};

} // namespace lustrane
