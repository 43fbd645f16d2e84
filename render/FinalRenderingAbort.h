#pragma once

#include "image/AbortTester.h"

namespace lustrane {

// The abort tester of the final render. One flag serves the whole process:
// making a tester clears it, the progress proxy sets it, tasks poll it.
class FinalRenderingAbort : public AbortTester {
public:
    FinalRenderingAbort();
    bool isAborted() const override;
    void checkAbort() const override;

    static void setAborted();
};

} // namespace lustrane
