#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace lustrane::platform {

struct ListedFile {
    std::string name; // within the folder
    std::int64_t size = 0;
    std::int64_t modifiedMs = 0; // milliseconds since the epoch, UTC
};

// The regular files directly in folder whose names end with suffix, sorted
// by name, each with one stat relative to the open folder (listing a folder
// of a thousand presets must cost little more than reading the folder).
// Links are followed; hidden files are left out. False when the folder
// cannot be read; out is then empty.
bool listFiles(const std::string& folder, const std::string& suffix, std::vector<ListedFile>& out);

} // namespace lustrane::platform
