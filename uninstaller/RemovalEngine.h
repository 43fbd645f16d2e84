#pragma once

#include <string>
#include <vector>

// Built-in names of the product the engine removes.
extern const char kProductName[];         // "Lustrane 7"
extern const char kCompanyName[];         // "Quorvel Software"
extern const char kMakerName[];           // "Vantroke"
extern const char kUninstallerFileName[]; // "lustrane7-uninstall"

std::string productKey();
std::string installationKey();
std::string uninstallEntryName();
// Recorded paths below the install prefix; empty without a prefix.
std::string uninstallLogPath();
std::string uninstallerFilePath();
std::string pendingDeletionsPath();
// The folders whose .desktop files are shortcuts we may remove.
std::vector<std::string> applicationsFolders();

// The mimeapps.list files whose association lines may name the companion
// product's file types: in the applications folders and the user's config folder.
std::vector<std::string> mimeAppsLists();

void openWithExtensions(std::vector<std::string>& extensions);
// The accepted lines of the log in file order; empty when it cannot be read
// (`found` tells which).
std::vector<std::string> readUninstallLog(const std::string& path, bool* found = nullptr);

// What a removal run could not do: every path that is still there (also those
// refused because they lie outside what the installation may own) and whether
// the log was there at all. A file that could not be deleted is also written to
// the pending-deletions list.
struct RemovalReport {
    bool logFound = false;
    std::vector<std::string> left;
    bool complete() const { return logFound && left.empty(); }
};

void removeShortcutsAndServerPaths(RemovalReport& report);
void removeProgIds();
void removeFilesAndFolders(RemovalReport& report);
RemovalReport removeInstallation();
