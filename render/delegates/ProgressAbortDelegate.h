#pragma once

namespace lustrane {

// What a render's caller offers: whether to stop, and where progress goes.
class ProgressAbortDelegate {
public:
    virtual ~ProgressAbortDelegate() = default;
    virtual bool isAborted() = 0;
    // Progress of the image being rendered, 0 to 1.
    virtual void setProgress(double fraction) = 0;
    // Progress over a list of images, 0 to 1.
    virtual void setOverallProgress(double fraction) = 0;
};

} // namespace lustrane
