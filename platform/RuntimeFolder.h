#pragma once

#include <string>

namespace lustrane::platform {

// Qt keeps per-user runtime files under XDG_RUNTIME_DIR and, where none is set (a run as root
// from a console, a container, a CI job), picks <TMPDIR or /tmp>/runtime-<user> itself with a
// warning on standard error at every start. This gives it that folder before Qt looks: made
// with mode 0700, or taken only when it is a real folder of our own (its mode then set to
// 0700). True when XDG_RUNTIME_DIR names a folder afterwards; an existing value is kept.
bool providePrivateRuntimeFolder();

// The folder providePrivateRuntimeFolder uses under base for the effective user.
std::string privateRuntimeFolder(const std::string& base);

} // namespace lustrane::platform
