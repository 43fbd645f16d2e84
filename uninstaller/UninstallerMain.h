#pragma once

// One uninstall pass: records, rights, confirmation, the running-program
// check, removal and the closing message. Returns the exit code: 0 when the
// product is gone or the user declined, 1 when something is left or the
// records are missing, 1244 when a user without the rights runs it.
int uninstallerMain(int argc, char** argv);

constexpr int kExitIncomplete = 1;
constexpr int kExitNotAuthenticated = 1244;
