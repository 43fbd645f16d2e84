#pragma once

#include <sys/types.h>

#include <iosfwd>
#include <string>
#include <vector>

// Where the uninstaller looks and whom it runs for. Recorded paths are those
// of the installed system; `root` goes in front of every one of them.
struct UninstallEnvironment {
    std::string root = "/";
    std::string machineHive;  // recorded path of the machine-wide INI registry
    std::string userHive;     // recorded path of the invoking user's INI registry
    std::string userDataHome; // recorded XDG data home of the invoking user
    uid_t effectiveUid = 0;
    gid_t effectiveGid = 0;
    std::vector<gid_t> groups;
    std::istream* input = nullptr;
    std::ostream* output = nullptr;
};

// The environment every part of the uninstaller reads; tests replace it.
UninstallEnvironment& uninstallEnvironment();

// Builds the environment of this process: the root from LUSTRANE_UNINSTALL_ROOT,
// the machine hive beside the installation this program belongs to (found from
// its own file, <prefix>/bin/lustrane7-uninstall), the user hive in the invoking
// user's config folder (SUDO_UID or PKEXEC_UID when run as root).
UninstallEnvironment environmentOfProcess();

// Folder names shared with the install step.
std::string machineHiveForPrefix(const std::string& prefix);
std::string userHiveForConfigFolder(const std::string& configFolder);
