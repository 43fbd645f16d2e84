#pragma once

#include <string>

namespace lustrane::platform {

// Opens path for reading only when it is a regular file. A FIFO or device is
// refused without blocking in open() (it would wait for a writer for ever or
// feed us without end), and with noFollow a symbolic link as the last
// component is refused too. Returns the descriptor (close-on-exec), or -1
// with errno set: EINVAL for what is not a regular file, ELOOP for a link.
int openRegularFileForReading(const std::string& path, bool noFollow = false);

} // namespace lustrane::platform
