/*
 * Builds host objects from the version subkeys of a Photoshop registry branch, so that the
 * uninstaller knows which folders belong to an installation. findPhotoshopHosts hands an empty
 * list to addHostsFromVersionKeys, which sorts and filters the key names, constructs a host for
 * each remaining one and keeps it only when it is installed and no duplicate. The constructor does
 * the registry reads and the disk check through scanInstallation, and the getters answer from the
 * stored results. In that scan the version has to be set before the folders, because the tests for
 * the panels and scripts folders compare it.
 */
#include "uninstaller/PhotoshopHost.h"

#include "uninstaller/LocalizedStrings.h"
#include "uninstaller/PathComponents.h"
#include "uninstaller/Registry.h"
#include "uninstaller/RootFolder.h"
#include "uninstaller/ZipArchive.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <iomanip>
#include <sstream>

bool readNumber(const std::string& text, double& value) {
    const size_t start = text.find_first_not_of(' ');
    if (start == std::string::npos)
        return false;
    // Only plain decimal forms: strtod would also take hex, inf and nan.
    size_t end = start;
    if (end < text.size() && (text[end] == '+' || text[end] == '-'))
        ++end;
    const size_t digitsStart = end;
    while (end < text.size() && text[end] >= '0' && text[end] <= '9')
        ++end;
    size_t digits = end - digitsStart;
    if (end < text.size() && text[end] == '.') {
        size_t fraction = end + 1;
        while (fraction < text.size() && text[fraction] >= '0' && text[fraction] <= '9')
            ++fraction;
        // Digits on both sides of the point count together, so "5." and ".5" are numbers while "."
        // or "-" alone is not.
        digits += fraction - end - 1;
        end = fraction;
    }
    if (digits == 0)
        return false;
    // Only the matched span is converted, so "2015.5 beta" gives 2015.5. On failure `value` keeps
    // what the caller put there.
    value = std::strtod(text.substr(start, end - start).c_str(), nullptr);
    return true;
}

std::string defaultNumberText(double value) {
    std::ostringstream out;
    out << value;
    return out.str();
}

PhotoshopHost::PhotoshopHost(const std::string& keyPath, bool is64Bit, bool isElements)
    : m_is64Bit(is64Bit), m_isElements(isElements) {
    scanInstallation(keyPath);
}

namespace {

// Registry paths split at backslashes, file paths at "/".
std::vector<std::string> keyComponents(const std::string& key) {
    std::vector<std::string> parts;
    std::string part;
    // The extra backslash closes the last part, which would otherwise never be pushed. Empty parts
    // are dropped, so doubled backslashes do no harm.
    for (char c : key + "\\") {
        if (c != '\\') {
            part += c;
        } else if (!part.empty()) {
            parts.push_back(part);
            part.clear();
        }
    }
    return parts;
}

} // namespace

void PhotoshopHost::scanInstallation(const std::string& keyPath) {
    const RegistryView view = m_is64Bit ? RegistryView::View64 : RegistryView::View32;
    const std::vector<std::string> keyParts = keyComponents(keyPath);
    // The last part of the key is the version: a key ending in "13.0" gives 13. When it holds no
    // number, m_version stays 0, which rules out both the panels and the scripts folder.
    double number = 0;
    if (!keyParts.empty() && readNumber(keyParts.back(), number))
        m_version = static_cast<float>(number);

    // Elements has a subkey for each path, while the other editions keep both paths as values of
    // the version key itself.
    if (m_isElements) {
        m_plugInFolder = readMachineText(keyPath + "\\PluginPath", "", view);
        m_applicationFolder = readMachineText(keyPath + "\\ApplicationPath", "", view);
    } else {
        m_plugInFolder = readMachineText(keyPath, "PluginPath", view);
        m_applicationFolder = readMachineText(keyPath, "ApplicationPath", view);
        // The longer text is tried first: in "Adobe Photoshop CC 2017" the shorter one would leave
        // "CC 2017", which readNumber rejects. The lengths 19 and 16 are those of the two search
        // texts, final blank included.
        size_t found = m_applicationFolder.find("Adobe Photoshop CC ");
        size_t length = 19;
        if (found == std::string::npos) {
            found = m_applicationFolder.find("Adobe Photoshop ");
            length = 16;
        }
        if (found != std::string::npos) {
            // "Adobe Photoshop 2020" gives 2020, but "Adobe Photoshop CS6" has no digit right
            // after the prefix, so the year is 0 and the recorded plug-in folder stays.
            double year = 0;
            if (!readNumber(m_applicationFolder.substr(found + length), year))
                year = 0;
            // CC 2015.5 and later share one plug-in folder.
            if (year >= 2015.5)
                m_plugInFolder = programFiles64() + "/Common Files/Adobe/Plug-Ins/CC/";
        }
    }

    m_name = PathComponents(m_applicationFolder).back();
    // A folder name under six characters is replaced by one built from the key. Version 60 gives "
    // CS6" through the division, version 12 gives " CS5" through the subtraction.
    if (m_name.size() < 6) {
        std::string versionPart;
        if (m_isElements) {
            std::ostringstream out;
            out << std::fixed << std::setprecision(1) << m_version;
            versionPart = " " + out.str();
        } else if (m_version > 12) {
            versionPart = " CS" + defaultNumberText(m_version / 10);
        } else {
            versionPart = " CS" + std::to_string(static_cast<int>(m_version - 7));
        }
        const std::string parent = keyParts.size() >= 2 ? keyParts[keyParts.size() - 2] : std::string();
        m_name = "Adobe " + parent + versionPart + (m_is64Bit ? " (64 bit)" : "");
    }

    bool isFolder = false;
    // The order of the operands matters: existsUnderRoot receives the address of isFolder, so the
    // flag may be tested only after that call.
    m_installed = m_plugInFolder.size() > 3 &&
                  isPlainAbsolutePath(PathComponents(m_plugInFolder).toString()) &&
                  existsUnderRoot(PathComponents(m_plugInFolder).toString(), &isFolder) && isFolder;

    // The panels and scripts folders derive from at most the first 1023 characters, while
    // m_plugInFolder itself stays whole.
    const PathComponents base(m_plugInFolder.substr(0, 1023));
    if (hasPanelsFolder()) {
        PathComponents panels = base;
        panels.append("Panels");
        m_panelsFolder = panels.toString();
    }
    if (hasScriptsFolder()) {
        PathComponents scripts = base;
        // Scripts lie beside the plug-in folder, not in it: /opt/Editor/Plug-ins leads to
        // /opt/Editor/Presets/Scripts.
        scripts.popBack();
        scripts.append("Presets/Scripts");
        m_scriptsFolder = scripts.toString();
    }
}

std::string PhotoshopHost::info(int key) const {
    if (key == static_cast<int>(InfoKey::DisplayName))
        return m_isElements ? "Elements" : "Photoshop";
    if (key == static_cast<int>(InfoKey::Version))
        return defaultNumberText(m_version);
    return std::string();
}

std::string PhotoshopHost::folder(FolderKind kind) const {
    switch (kind) {
    case FolderKind::PlugIns:
        return m_plugInFolder;
    case FolderKind::Panels:
        return m_panelsFolder;
    case FolderKind::Scripts:
        return m_scriptsFolder;
    case FolderKind::Application:
        return m_applicationFolder;
    // Not stored like the other folders, but joined from the application folder on each call.
    case FolderKind::Executable: {
        PathComponents path(m_applicationFolder);
        path.append(m_isElements ? "PhotoshopElementsEditor.exe" : "PhotoShop.exe");
        return path.toString();
    }
    }
    return std::string();
}

namespace {

bool archivePresent() {
    const void* data = nullptr;
    size_t size = 0;
    if (loadLocalizedResource("ZIP_FILE_PHOTOSHOP", "TYPE_ZIP_FILE", &data, &size) != 0)
        return false;
    ZipHandle* handle = openZipArchive(data, size);
    // The entries must be counted before the handle is closed. An archive without entries counts
    // as absent.
    const bool present = handle && zipEntryCount(handle) > 0;
    closeZipArchive(handle);
    return present;
}

} // namespace

bool isDuplicateHost(const HostList& list, const PhotoshopHost& host) {
    // Without an archive, sharing a plug-in folder is enough to be a duplicate; with one, the
    // application folder must match too. Two versions that share the common plug-in folder are
    // thus one host in the first case and two in the second.
    const bool archive = archivePresent();
    for (const PhotoshopHost* other : list)
        if (other->folder(FolderKind::PlugIns) == host.folder(FolderKind::PlugIns))
            return !archive || other->folder(FolderKind::Application) == host.folder(FolderKind::Application);
    return false;
}

void addHostsFromVersionKeys(HostList& list, const std::string& hostKey, bool is64Bit, bool isElements) {
    std::vector<std::string> names = is64Bit ? listMachineSubkeys64(hostKey) : listMachineSubkeys32(hostKey);
    // The order decides which of two duplicates survives: the name that sorts higher as text is
    // handled first and keeps its place.
    std::sort(names.begin(), names.end(), std::greater<std::string>());
    for (const std::string& name : names) {
        double number = 0;
        if (!readNumber(name, number))
            continue;
        // Both ends of the excluded range are open: 50 and 60 are taken, 55 is not.
        const bool taken = isElements ? number >= 9 : number >= 13 && !(number > 50 && number < 60);
        if (!taken)
            continue;
        auto* host = new PhotoshopHost(hostKey + "\\" + name, is64Bit, isElements);
        // The list takes ownership only on push_back; a rejected host has to be freed here.
        if (!isDuplicateHost(list, *host) && host->isInstalled())
            list.push_back(host);
        else
            delete host;
    }
}

HostList findPhotoshopHosts() {
    HostList list;
    addHostsFromVersionKeys(list, "SOFTWARE\\Adobe\\Photoshop", true, false);
    return list;
}
