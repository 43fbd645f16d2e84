#pragma once

namespace lustrane::test {

// Makes the one application object of the test process, a widget application
// on the offscreen platform, unless there is one. It stays until exit: once
// one has been destroyed, Qt's global thread pool is gone for every later test.
void ensureTestApplication();

} // namespace lustrane::test
