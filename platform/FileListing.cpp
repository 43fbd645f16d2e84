/*
 * Lists one folder in a single pass over its entries: the name filter comes first, so entries with
 * another suffix cost no stat, and the sort comes last because readdir gives no useful order.
 */
#include "platform/FileListing.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>

#include <algorithm>

namespace lustrane::platform {

bool listFiles(const std::string& folder, const std::string& suffix, std::vector<ListedFile>& out) {
    out.clear();
    DIR* dir = opendir(folder.c_str());
    if (!dir)
        return false;
    const int fd = dirfd(dir);
    while (const dirent* entry = readdir(dir)) {
        const std::string name = entry->d_name;
        if (name.empty() || name[0] == '.' || name.size() < suffix.size() ||
            name.compare(name.size() - suffix.size(), suffix.size(), suffix) != 0)
            continue;
        struct stat st {};
        // A dangling link, or a file removed since readdir returned it, fails here and is skipped
        // without failing the listing.
        if (fstatat(fd, entry->d_name, &st, 0) != 0 || !S_ISREG(st.st_mode))
            continue;
        // 5 s and 250000000 ns become 5250 ms.
        out.push_back({name, static_cast<std::int64_t>(st.st_size),
                       static_cast<std::int64_t>(st.st_mtim.tv_sec) * 1000 + st.st_mtim.tv_nsec / 1000000});
    }
    closedir(dir);
    std::sort(out.begin(), out.end(),
              [](const ListedFile& a, const ListedFile& b) { return a.name < b.name; });
    return true;
}

} // namespace lustrane::platform
