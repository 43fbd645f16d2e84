#include "uninstaller/RemovalEngine.h"

#include "uninstaller/PathComponents.h"
#include "uninstaller/Registry.h"
#include "uninstaller/RootFolder.h"
#include "uninstaller/UninstallEnvironment.h"

#include <algorithm>
#include <cstring>
#include <unordered_set>

const char kProductName[] = "Lustrane 7";
const char kCompanyName[] = "Quorvel Software";
const char kMakerName[] = "Vantroke";
const char kUninstallerFileName[] = "lustrane7-uninstall";

namespace {
const char kDesktopIdStem[] = "lustrane7";
}

namespace {

// The file types of the maker's companion photo editor.
const char kImageProgId[] = "Vantroke.Fotivo.Image";
const char kSidecarProgId[] = "Vantroke.Fotivo.Sidecar";

std::string underPrefix(const std::string& relative) {
    const std::string prefix = programFiles64();
    if (prefix.empty())
        return std::string();
    PathComponents path(prefix);
    path.append(relative);
    return path.toString();
}

bool endsWith(const std::string& text, const std::string& end) {
    return text.size() >= end.size() && text.compare(text.size() - end.size(), end.size(), end) == 0;
}

void noteFailure(RemovalReport& report, const std::string& path, Removal removal) {
    if (removal == Removal::Removed || removal == Removal::Absent)
        return;
    report.left.push_back(path);
    if (removal == Removal::Failed && !pendingDeletionsPath().empty())
        appendLineUnderRoot(pendingDeletionsPath(), path);
}

// A shortcut is ours to delete only as a .desktop file of our own desktop id
// ("lustrane7…") right inside one of the applications folders: the user's
// registry file names it, and under sudo that file is the user's to write.
bool isShortcutPath(const std::string& path) {
    if (!isPlainAbsolutePath(path) || !endsWith(path, ".desktop"))
        return false;
    PathComponents folder(path);
    if (folder.back().compare(0, std::strlen(kDesktopIdStem), kDesktopIdStem) != 0)
        return false;
    folder.popBack();
    const std::string text = folder.toString();
    const std::vector<std::string> folders = applicationsFolders();
    return std::any_of(folders.begin(), folders.end(),
                       [&](const std::string& f) { return PathComponents(f).toString() == text; });
}

// Only this product's own machine key: the name comes from the user's
// registry file, and another product of the maker must keep its key.
bool isOwnServerKeyName(const std::string& name) {
    return name == kProductName;
}

} // namespace

std::string productKey() {
    return std::string("Software\\") + kMakerName + "\\" + kProductName;
}
std::string installationKey() {
    return productKey() + "\\installation";
}
std::string uninstallEntryName() {
    return std::string(kCompanyName) + " " + kProductName;
}
std::string uninstallLogPath() {
    return underPrefix(std::string(kCompanyName) + "/" + kProductName + " Uninstaller.log");
}
std::string uninstallerFilePath() {
    return underPrefix(std::string("bin/") + kUninstallerFileName);
}
std::string pendingDeletionsPath() {
    return underPrefix(std::string("etc/") + kMakerName + "/pending-deletions");
}

std::vector<std::string> applicationsFolders() {
    std::vector<std::string> folders;
    const std::string own = underPrefix("share/applications");
    if (!own.empty())
        folders.push_back(own);
    folders.push_back("/usr/local/share/applications");
    folders.push_back("/usr/share/applications");
    const std::string& data = uninstallEnvironment().userDataHome;
    if (isPlainAbsolutePath(data))
        folders.push_back(PathComponents(data).toString() + "/applications");
    return folders;
}

void openWithExtensions(std::vector<std::string>& extensions) {
    extensions = {"jpeg", "jpg", "tif", "tiff", "cr2", "crw", "nef", "dng", "raw", "erf",
                  "raf",  "3fr", "fff", "arw",  "dcr", "kdc", "mrw", "mos", "iiq", "rwl",
                  "mef",  "mfw", "nrw", "orf",  "rw2", "pef", "srw", "x3f", "srf", "sr2"};
}

std::vector<std::string> readUninstallLog(const std::string& path, bool* found) {
    std::string bytes;
    const bool read = !path.empty() && readFileUnderRoot(path, bytes);
    if (found)
        *found = read;
    std::vector<std::string> lines;
    if (!read)
        return lines;
    // Text mode: Ctrl-Z ends the file; a byte-order mark is no part of a path.
    bytes = bytes.substr(0, bytes.find('\x1A'));
    size_t pos = bytes.compare(0, 3, "\xEF\xBB\xBF") == 0 ? 3 : 0;
    while (pos < bytes.size()) {
        size_t end = bytes.find('\n', pos);
        if (end == std::string::npos)
            end = bytes.size();
        std::string line = bytes.substr(pos, end - pos);
        pos = end + 1;
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        if (line.size() > 1)
            lines.push_back(line);
    }
    return lines;
}

void removeShortcutsAndServerPaths(RemovalReport& report) {
    const std::string key = installationKey();
    const std::string shortcuts = key + "\\shortcuts";
    for (const std::string& name : listUserValueNames(shortcuts)) {
        const std::string file = readUserText(shortcuts, name);
        if (file.empty())
            continue;
        noteFailure(report, file, isShortcutPath(file) ? removeFileUnderRoot(file) : Removal::Refused);
    }
    deleteUserTree(key, "shortcuts");

    const std::string serverPaths = key + "\\ServerPaths";
    for (const std::string& name : listUserValueNames(serverPaths))
        if (isOwnServerKeyName(name))
            deleteMachineTree(std::string("Software\\") + kMakerName, name);
    deleteUserTree(key, "ServerPaths");
}

namespace {

// Drops the companion's desktop ids from the association lines of one
// mimeapps.list; a line left without any id goes.
void removeFromMimeApps(const std::string& file, const std::vector<std::string>& ids) {
    std::string text;
    if (!readFileUnderRoot(file, text))
        return;
    std::string out;
    bool changed = false;
    size_t pos = 0;
    while (pos < text.size()) {
        size_t end = text.find('\n', pos);
        const bool lastLine = end == std::string::npos;
        if (lastLine)
            end = text.size();
        std::string line = text.substr(pos, end - pos);
        pos = end + 1;
        const size_t equals = line.find('=');
        if (!line.empty() && line[0] != '[' && line[0] != '#' && equals != std::string::npos) {
            std::string kept;
            bool dropped = false;
            size_t start = equals + 1;
            while (start <= line.size()) {
                size_t semicolon = line.find(';', start);
                if (semicolon == std::string::npos)
                    semicolon = line.size();
                const std::string id = line.substr(start, semicolon - start);
                if (std::find(ids.begin(), ids.end(), id) != ids.end())
                    dropped = true;
                else if (!id.empty())
                    kept += id + ";";
                start = semicolon + 1;
            }
            if (dropped) {
                changed = true;
                if (kept.empty())
                    continue;
                line = line.substr(0, equals + 1) + kept;
            }
        }
        out += line;
        if (!lastLine)
            out += '\n';
    }
    if (changed)
        writeFileUnderRoot(file, out);
}

} // namespace

std::vector<std::string> mimeAppsLists() {
    // The prefix's own list and the user's; the system's lists outside the
    // prefix belong to the distribution.
    std::vector<std::string> lists;
    const std::string own = underPrefix("share/applications");
    if (!own.empty())
        lists.push_back(own + "/mimeapps.list");
    const std::string& data = uninstallEnvironment().userDataHome;
    if (isPlainAbsolutePath(data))
        lists.push_back(PathComponents(data).toString() + "/applications/mimeapps.list");
    PathComponents config(uninstallEnvironment().userHive);
    config.popBack(); // registry.ini
    config.popBack(); // Vantroke
    if (config.size() > 0)
        lists.push_back(config.toString() + "/mimeapps.list");
    return lists;
}

void removeProgIds() {
    // The desktop's associations name the same file types by desktop id.
    const std::vector<std::string> ids = {std::string(kImageProgId) + ".desktop",
                                          std::string(kSidecarProgId) + ".desktop"};
    for (const std::string& list : mimeAppsLists())
        removeFromMimeApps(list, ids);
    deleteMachineTree("Software\\Classes", kImageProgId);
    deleteMachineTree("Software\\Classes", kSidecarProgId);
    std::vector<std::string> extensions;
    openWithExtensions(extensions);
    for (const std::string& extension : extensions)
        deleteMachineValue("Software\\Classes\\." + extension + "\\OpenWithProgIds", kImageProgId);
}

void removeFilesAndFolders(RemovalReport& report) {
    const std::string path = uninstallLogPath();
    const std::vector<std::string> lines = readUninstallLog(path, &report.logFound);
    const PathComponents prefix(programFiles64());
    std::unordered_set<std::string> folders;
    for (const std::string& line : lines) {
        PathComponents p(line);
        // Only files of the installation: a line outside the prefix is never
        // acted on, whatever the log says.
        if (!isPlainAbsolutePath(line) || prefix.size() == 0 || !isWithin(p, prefix) ||
            p.size() <= prefix.size()) {
            report.left.push_back(line);
            continue;
        }
        noteFailure(report, line, removeFileUnderRoot(line));

        p.popBack();
        std::vector<std::string> candidates;
        while (p.size() >= 2) {
            if (p.size() > prefix.size())
                candidates.push_back(p.toString());
            if (p.back() == kMakerName) {
                folders.insert(candidates.begin(), candidates.end());
                break;
            }
            p.popBack();
        }
    }
    std::vector<std::string> ordered(folders.begin(), folders.end());
    std::sort(ordered.begin(), ordered.end(),
              [](const std::string& a, const std::string& b) { return a.size() > b.size(); });
    for (const std::string& folder : ordered)
        removeFolderUnderRoot(folder);

    if (report.logFound) {
        noteFailure(report, path, removeFileUnderRoot(path));
        // The company folder held only the log; leave no empty folder behind.
        PathComponents company(path);
        company.popBack();
        removeFolderUnderRoot(company.toString());
    }
}

RemovalReport removeInstallation() {
    RemovalReport report;
    // Without the recorded prefix no recorded path can be judged.
    if (programFiles64().empty())
        return report;
    // Without the log the files would stay with no uninstaller and no records
    // to find them by: change nothing.
    readUninstallLog(uninstallLogPath(), &report.logFound);
    if (!report.logFound)
        return report;
    removeShortcutsAndServerPaths(report);
    removeProgIds();
    removeFilesAndFolders(report);
    deleteMachineTree("Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall", uninstallEntryName());
    // A running program's file can be unlinked, so the program goes last, now.
    const std::string self = uninstallerFilePath();
    if (!self.empty())
        noteFailure(report, self, removeFileUnderRoot(self));
    return report;
}
