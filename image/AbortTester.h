#pragma once

#include "image/RenderException.h"

namespace lustrane {

// Polled by long pixel operations between rows, tiles or waves.
class AbortTester {
public:
    virtual bool isAborted() const = 0;
    virtual void checkAbort() const {
        if (isAborted())
            throw RenderAbortException();
    }
    virtual ~AbortTester() = default;
};

// Never aborted.
class DummyAbortTester : public AbortTester {
public:
    bool isAborted() const override { return false; }
};

// The one tester that is never aborted, for work that no one can cancel.
inline const AbortTester& neverAborted() {
    static const DummyAbortTester never;
    return never;
}

// tester, or one that is never aborted when there is none.
inline const AbortTester& abortTesterOrNever(const AbortTester* tester) {
    return tester ? *tester : neverAborted();
}

} // namespace lustrane
