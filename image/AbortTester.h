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

// tester, or one that is never aborted when there is none.
inline const AbortTester& abortTesterOrNever(const AbortTester* tester) {
    static const DummyAbortTester never;
    return tester ? *tester : never;
}

} // namespace lustrane
