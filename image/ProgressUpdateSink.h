#pragma once

namespace lustrane {

// Receives progress as a position on the sink's own scale (0 to 1 for the
// sinks the render engine hands out). May be called from a worker thread.
class ProgressUpdateSink {
public:
    virtual void update(double value) = 0;
    virtual ~ProgressUpdateSink() = default;
};

} // namespace lustrane
