#pragma once

#include <sys/types.h>

#include <string>
#include <vector>

// File access below the uninstall root. Every path given here is a recorded
// one (the installed system's, absolute); the root goes in front. A path with
// "." or ".." components, or one that passes through a symbolic link, is
// refused, so nothing outside the root can be reached. A symbolic link as the
// last component is itself removed or read as absent, never followed.

enum class Removal {
    Removed, // it was there and is gone now
    Absent,  // there was nothing to remove
    Refused, // the path is not one we may touch
    Failed,  // it is there and could not be removed
};

// The recorded form of a real path below `root`, or empty when it is not below it.
std::string recordedPathOf(const std::string& root, const std::string& realPath);

// True for an absolute path without empty, "." or ".." components.
bool isPlainAbsolutePath(const std::string& recorded);

Removal removeFileUnderRoot(const std::string& recorded);
// Removes an empty folder; a folder that still holds anything stays (Failed).
Removal removeFolderUnderRoot(const std::string& recorded);

// lstat of the recorded path; false when absent or refused.
bool existsUnderRoot(const std::string& recorded, bool* isFolder = nullptr);

// Reads a regular file (not through a link); false when it cannot.
bool readFileUnderRoot(const std::string& recorded, std::string& bytes);

// Replaces a file through a temporary one and a rename, keeping its owner and
// mode when it existed. The folder must exist.
bool writeFileUnderRoot(const std::string& recorded, const std::string& bytes);

// Appends a line to a file, creating it (and nothing above it) when missing.
bool appendLineUnderRoot(const std::string& recorded, const std::string& line);

// Whether a user with these ids may change the entries of the recorded folder,
// judged by its permission bits and by the system's own answer.
bool folderWritableBy(const std::string& recorded, uid_t uid, gid_t gid, const std::vector<gid_t>& groups);
