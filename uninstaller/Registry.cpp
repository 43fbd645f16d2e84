/*
 * Offers registry-style reads, listings and deletions over two hive files, one for the user and
 * one for the machine. A call first turns its root into the hives to visit, then loads each from
 * disk, works on that copy and, after a deletion that changed something, writes it back. Nothing
 * is cached, so a call sees what earlier calls saved. A hive that can't be loaded is passed over,
 * which makes reads come back empty and deletions do nothing.
 */
#include "uninstaller/Registry.h"

#include "uninstaller/RegistryHive.h"
#include "uninstaller/RootFolder.h"
#include "uninstaller/UninstallEnvironment.h"

#include <algorithm>

namespace {

const char kClasses[] = "Software\\Classes";

std::string hivePath(RegistryRoot root) {
    const UninstallEnvironment& environment = uninstallEnvironment();
    return root == RegistryRoot::CurrentUser ? environment.userHive : environment.machineHive;
}

// HKEY_CLASSES_ROOT is the user's classes over the machine's.
std::vector<std::pair<RegistryRoot, std::string>> places(RegistryRoot root, const std::string& key) {
    if (root != RegistryRoot::ClassesRoot)
        return {{root, key}};
    // The key "CLSID", for example, becomes Software\Classes\CLSID in both hives.
    const std::string classes = std::string(kClasses) + "\\" + key;
    // The user's place must stay first: readRegistryText and listValueNames stop at the first hive
    // that has the key.
    return {{RegistryRoot::CurrentUser, classes}, {RegistryRoot::LocalMachine, classes}};
}

} // namespace

std::string programFiles64() {
    const std::string prefix =
        readMachineText64("SOFTWARE\\Microsoft\\Windows\\CurrentVersion", "ProgramFilesDir");
    return isPlainAbsolutePath(prefix) ? prefix : std::string();
}

void deleteRegistryTree(RegistryRoot root, const std::string& key, const std::string& subkey, RegistryView) {
    for (const auto& [hiveRoot, path] : places(root, key)) {
        RegistryHive hive;
        // deleteTree reports whether it changed anything, so an untouched hive file is not
        // rewritten. For ClassesRoot the loop deletes from both hives, not just from the one that
        // wins on reading.
        if (RegistryHive::load(hivePath(hiveRoot), hive) && hive.deleteTree(path, subkey))
            hive.save(hivePath(hiveRoot));
    }
}

void deleteMachineTree(const std::string& key, const std::string& subkey) {
    deleteRegistryTree(RegistryRoot::LocalMachine, key, subkey, RegistryView::View64);
}

void deleteUserTree(const std::string& key, const std::string& subkey) {
    deleteRegistryTree(RegistryRoot::CurrentUser, key, subkey, RegistryView::Default);
}

void deleteMachineValue(const std::string& key, const std::string& valueName) {
    RegistryHive hive;
    // Saved only when the value was there; a missing key or value leaves the file as it is.
    if (RegistryHive::load(hivePath(RegistryRoot::LocalMachine), hive) && hive.deleteValue(key, valueName))
        hive.save(hivePath(RegistryRoot::LocalMachine));
}

std::vector<std::string> listSubkeys(RegistryRoot root, const std::string& key, RegistryView) {
    std::vector<std::string> names;
    for (const auto& [hiveRoot, path] : places(root, key)) {
        RegistryHive hive;
        if (!RegistryHive::load(hivePath(hiveRoot), hive))
            continue;
        // For ClassesRoot the children of both hives are merged. A name found in both appears
        // once, in the spelling of the user's hive.
        for (const std::string& name : hive.subkeyNames(path))
            if (std::none_of(names.begin(), names.end(),
                             [&](const std::string& n) { return equalsIgnoringAsciiCase(n, name); }))
                names.push_back(name);
    }
    return names;
}

std::vector<std::string> listMachineSubkeys32(const std::string& key) {
    return listSubkeys(RegistryRoot::LocalMachine, key, RegistryView::View32);
}

std::vector<std::string> listMachineSubkeys64(const std::string& key) {
    return listSubkeys(RegistryRoot::LocalMachine, key, RegistryView::View64);
}

std::vector<std::string> listValueNames(RegistryRoot root, const std::string& key) {
    std::vector<std::string> names;
    for (const auto& [hiveRoot, path] : places(root, key)) {
        RegistryHive hive;
        if (!RegistryHive::load(hivePath(hiveRoot), hive))
            continue;
        if (const RegistryKey* found = hive.findKey(path)) {
            for (const RegistryValue& value : found->values)
                if (value.type != RegistryType::None)
                    names.push_back(value.name);
            // The first hive with the key supplies all the names, even if it has none to give.
            // This differs from listSubkeys, which merges the hives.
            break;
        }
    }
    return names;
}

std::vector<std::string> listUserValueNames(const std::string& key) {
    return listValueNames(RegistryRoot::CurrentUser, key);
}

std::string readRegistryText(RegistryRoot root, const std::string& key, const std::string& valueName) {
    for (const auto& [hiveRoot, path] : places(root, key)) {
        RegistryHive hive;
        if (!RegistryHive::load(hivePath(hiveRoot), hive))
            continue;
        const RegistryKey* found = hive.findKey(path);
        // Only a missing key leads on to the next hive.
        if (!found)
            continue;
        for (const RegistryValue& value : found->values) {
            if (!equalsIgnoringAsciiCase(value.name, valueName))
                continue;
            switch (value.type) {
            case RegistryType::String:
            case RegistryType::MultiString: {
                // Cutting at the last NUL removes the terminator but keeps those between items: a,
                // NUL, b, NUL, NUL becomes a, NUL, b, NUL.
                const size_t lastNul = value.data.rfind('\0');
                return lastNul == std::string::npos ? value.data : value.data.substr(0, lastNul);
            }
            case RegistryType::DWord: {
                // A number that the hive file did not hold as valid 32-bit decimal has no bytes,
                // and reads as empty text rather than as 0.
                if (value.data.size() < 4)
                    return std::string();
                uint32_t number = 0;
                // The lowest byte is stored first, so the loop runs from the last byte down: the
                // bytes 2C 01 00 00 give 300.
                for (int i = 3; i >= 0; --i)
                    number = (number << 8) | static_cast<unsigned char>(value.data[static_cast<size_t>(i)]);
                return std::to_string(number);
            }
            // Expandable text ends up here as well, so a path stored as expand_sz reads as if it
            // were missing.
            default:
                return std::string();
            }
        }
        // The key was found without the value, and the search ends here: a user's key hides the
        // machine's key as a whole, including values that only the machine has.
        return std::string();
    }
    return std::string();
}

std::string readMachineText64(const std::string& key, const std::string& valueName) {
    return readRegistryText(RegistryRoot::LocalMachine, key, valueName);
}

std::string readClassesText(const std::string& key, const std::string& valueName) {
    return readRegistryText(RegistryRoot::ClassesRoot, key, valueName);
}

std::string readUserText(const std::string& key, const std::string& valueName) {
    return readRegistryText(RegistryRoot::CurrentUser, key, valueName);
}

std::string readMachineText(const std::string& key, const std::string& valueName, RegistryView) {
    return readRegistryText(RegistryRoot::LocalMachine, key, valueName);
}
