#pragma once

namespace lustrane::platform {

// Whether an X server answers at that display name (null: $DISPLAY). Qt aborts the
// whole process when its X connection fails, so the program asks first. False also
// when the X client library cannot be loaded, as Qt could not draw on X then either.
bool canConnectToXDisplay(const char* display);

} // namespace lustrane::platform
