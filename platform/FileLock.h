#pragma once

#include <string>

namespace lustrane::platform {

// An advisory lock (flock) on a file we are writing, held while the object
// lives: a later run can tell a temporary file of a live writer from one a
// killed process left behind.
class FileLock {
public:
    FileLock() = default;
    ~FileLock();
    FileLock(const FileLock&) = delete;
    FileLock& operator=(const FileLock&) = delete;

    // False when the file cannot be opened or someone else holds it.
    bool hold(const std::string& path);
    void release();

private:
    int m_fd = -1;
};

// Removes the regular files of our own user directly in folder whose names
// match, that nobody holds a FileLock on and that have not changed for
// minimumAgeSeconds (a writer takes its lock just after creating its file).
// Returns how many were removed.
int removeUnheldFiles(const std::string& folder, bool (*matches)(const char* name), int minimumAgeSeconds);

} // namespace lustrane::platform
