#pragma once

#include "image/AbortTester.h"

#include <functional>

namespace lustrane {

// The abort tester of the final render. One flag serves the whole process:
// making a tester clears it, the progress proxy sets it, tasks poll it.
class FinalRenderingAbort : public AbortTester {
public:
    FinalRenderingAbort();
    bool isAborted() const override;
    void checkAbort() const override;

    static void setAborted();

    // While it lasts, the polls of the thread that made it also call poll (never from within
    // poll itself): a thread that runs a stage's tasks itself still ticks the render's
    // progress, and hears the delegate's abort, inside a long task.
    class PollScope {
    public:
        explicit PollScope(const std::function<void()>& poll);
        ~PollScope();
        PollScope(const PollScope&) = delete;
        PollScope& operator=(const PollScope&) = delete;

    private:
        const std::function<void()>* m_before;
    };
};

} // namespace lustrane
