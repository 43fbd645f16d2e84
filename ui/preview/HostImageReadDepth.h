#pragma once

namespace lustrane {

// Host image reads under way on the main thread. A read may process events
// while it waits; a paint that arrives then must not start a second read.
int& hostImageReadDepth();

class HostImageReadScope {
public:
    HostImageReadScope() { ++hostImageReadDepth(); }
    ~HostImageReadScope() { --hostImageReadDepth(); }
    HostImageReadScope(const HostImageReadScope&) = delete;
    HostImageReadScope& operator=(const HostImageReadScope&) = delete;
};

} // namespace lustrane
