/*
 * Answers which programs are running, and which of them have a given file mapped, by reading the
 * proc folder below the configured root. The public functions all start from readProcesses, which
 * scans afresh on each call, so two calls may see different processes. No state is kept between
 * them. When the proc folder can't be opened the list is empty, and callers can't tell this from a
 * system without matching processes.
 */
#include "uninstaller/ProcessList.h"

#include "uninstaller/UninstallEnvironment.h"

#include <dirent.h>
#include <unistd.h>

#include <algorithm>
#include <climits>
#include <fstream>

namespace {

struct Process {
    std::string folder; // <root>/proc/<pid>
    std::string imageName;
};

// Linux adds this mark to the link and map paths of a removed file. Without the cut, a program
// deleted while running would no longer match its name.
std::string withoutDeletedMark(std::string name) {
    const std::string mark = " (deleted)";
    if (name.size() > mark.size() && name.compare(name.size() - mark.size(), mark.size(), mark) == 0)
        name.resize(name.size() - mark.size());
    return name;
}

std::vector<Process> readProcesses() {
    std::string procFolder = uninstallEnvironment().root;
    if (procFolder.empty() || procFolder.back() != '/')
        procFolder += '/';
    procFolder += "proc";
    std::vector<std::pair<long, Process>> found;
    DIR* dir = ::opendir(procFolder.c_str());
    if (!dir)
        return {};
    while (const dirent* entry = ::readdir(dir)) {
        const std::string name = entry->d_name;
        // Process folders are named by digits alone. The limit of nine digits keeps std::stol
        // below from overflowing, even where long has 32 bits.
        if (name.empty() || name.size() > 9 || name.find_first_not_of("0123456789") != std::string::npos)
            continue;
        Process process;
        process.folder = procFolder + "/" + name;
        char target[PATH_MAX];
        // readlink writes no terminator, so the returned length sets the end of the text. It fails
        // for kernel threads and for processes we may not inspect.
        const ssize_t length = ::readlink((process.folder + "/exe").c_str(), target, sizeof target - 1);
        if (length <= 0)
            continue;
        const std::string path = withoutDeletedMark(std::string(target, static_cast<size_t>(length)));
        process.imageName = path.substr(path.rfind('/') + 1);
        if (!process.imageName.empty())
            found.emplace_back(std::stol(name), process);
    }
    ::closedir(dir);
    // readdir promises no order. Comparing numbers puts pid 9 before pid 10, which comparing names
    // would not.
    std::sort(found.begin(), found.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    std::vector<Process> processes;
    for (auto& item : found)
        processes.push_back(std::move(item.second));
    return processes;
}

char lowerAscii(char c) {
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

bool mapsFile(const std::string& folder, const std::string& fileName) {
    std::ifstream maps(folder + "/maps");
    std::string line;
    while (std::getline(maps, line)) {
        // The path is the last column; a mapped file keeps its name when deleted.
        const size_t slash = line.rfind('/');
        // Lines without a slash, such as anonymous memory, are passed over. Letter case counts
        // here, unlike in isProcessRunning.
        if (slash != std::string::npos && withoutDeletedMark(line.substr(slash + 1)) == fileName)
            return true;
    }
    return false;
}

} // namespace

void processImageNames(std::vector<std::string>& names) {
    names.clear();
    for (const Process& process : readProcesses())
        names.push_back(process.imageName);
}

bool isProcessRunning(const std::string& path) {
    const std::string fileName = path.substr(path.rfind('/') + 1);
    if (fileName.empty())
        return false;
    for (const Process& process : readProcesses()) {
        const std::string& image = process.imageName;
        // The size test must come first, since std::equal reads as many characters from the image
        // name as the file name has. A longer image name still matches: "setup" finds "Setup.bin".
        if (image.size() >= fileName.size() &&
            std::equal(fileName.begin(), fileName.end(), image.begin(),
                       [](char a, char b) { return lowerAscii(a) == lowerAscii(b); }))
            return true;
    }
    return false;
}

std::vector<std::string> processesMapping(const std::string& fileName) {
    std::vector<std::string> names;
    for (const Process& process : readProcesses())
        if (mapsFile(process.folder, fileName) &&
            std::find(names.begin(), names.end(), process.imageName) == names.end())
            names.push_back(process.imageName);
    return names;
}
