#pragma once

#include "image/VTImageBuffer.h"
#include "image/VTResult.h"
#include "image/geometry/Rect.h"

#include <memory>

namespace lustrane {

// A render whose input rows arrive while it runs and whose output rows are handed on as they are
// done, so that neither picture need be whole at once. The render then takes its tiles from the
// top down and tells every step on its own thread; a result other than kResultDone ends it.
class RowStreaming {
public:
    virtual ~RowStreaming() = default;

    // Tile edge for such a render (rows a band holds); 0 leaves the effect's own.
    virtual int tileEdge() const { return 0; }
    // The buffers of the render about to start: the input as it arrives, the output to fill.
    virtual void renderBegins(const std::shared_ptr<VTImageBuffer>& input,
                              const std::shared_ptr<VTImageBuffer>& output) = 0;
    // Before a stage reads rect of the input (scaled image coordinates): waits until it is there.
    virtual VTResult inputNeeded(const Rect& rect) = 0;
    // Before tile renders: the output rows down to its bottom start as the picture.
    virtual VTResult tileBegins(const Rect& tile) = 0;
    // Rows above bottom of the output are final.
    virtual VTResult outputRowsDone(int bottom) = 0;
};

} // namespace lustrane
