/*
 * Works out where the uninstaller acts and for whom: the root, the process's ids, and the machine
 * and user registry files. The machine hive follows from the place of the running program, the
 * user hive from the home and XDG folders. environmentOfProcess() returns a fresh value and leaves
 * the shared object of uninstallEnvironment() as it is; a caller has to assign it there.
 */
#include "uninstaller/UninstallEnvironment.h"

#include "uninstaller/PathComponents.h"
#include "uninstaller/RootFolder.h"

#include <pwd.h>
#include <unistd.h>

#include <climits>
#include <cstdlib>
#include <iostream>

UninstallEnvironment& uninstallEnvironment() {
    static UninstallEnvironment environment;
    return environment;
}

std::string machineHiveForPrefix(const std::string& prefix) {
    PathComponents path(prefix);
    path.append("etc/Vantroke/registry.ini");
    return path.toString();
}

std::string userHiveForConfigFolder(const std::string& configFolder) {
    PathComponents path(configFolder);
    path.append("Vantroke/registry.ini");
    return path.toString();
}

namespace {

std::string variable(const char* name) {
    const char* value = std::getenv(name);
    return value ? std::string(value) : std::string();
}

// The uid of the person who started the program through sudo or pkexec, or -1.
long invokingUid() {
    for (const char* name : {"SUDO_UID", "PKEXEC_UID"}) {
        const std::string text = variable(name);
        // Nine digits at most, so the number fits a 32-bit long and uid_t. A value that fails the
        // test passes the turn to the next variable.
        if (text.empty() || text.find_first_not_of("0123456789") != std::string::npos || text.size() > 9)
            continue;
        return std::strtol(text.c_str(), nullptr, 10);
    }
    return -1;
}

} // namespace

UninstallEnvironment environmentOfProcess() {
    UninstallEnvironment environment;
    const std::string root = variable("LUSTRANE_UNINSTALL_ROOT");
    environment.root = root.empty() ? std::string("/") : root;
    environment.effectiveUid = geteuid();
    environment.effectiveGid = getegid();
    // With size 0 getgroups only reports the count; the second call fills the list.
    const int count = getgroups(0, nullptr);
    if (count > 0) {
        environment.groups.resize(static_cast<size_t>(count));
        if (getgroups(count, environment.groups.data()) != count)
            environment.groups.clear();
    }
    environment.input = &std::cin;
    environment.output = &std::cerr;

    char self[PATH_MAX];
    const ssize_t length = readlink("/proc/self/exe", self, sizeof self - 1);
    if (length > 0) {
        // With root "/" and the program at /opt/app/bin/tool, the prefix is /opt/app and the hive
        // /opt/app/etc/Vantroke/registry.ini. A program outside the root gives an empty path, and
        // machineHive stays unset.
        const std::string recorded =
            recordedPathOf(environment.root, std::string(self, static_cast<size_t>(length)));
        PathComponents prefix(recorded);
        if (!recorded.empty() && prefix.size() >= 2) {
            prefix.popBack(); // the program
            prefix.popBack(); // bin
            environment.machineHive = machineHiveForPrefix(prefix.toString());
        }
    }

    // As root the person is the one sudo or pkexec names; their own settings of
    // XDG folders did not come along, so take the defaults under their home.
    std::string home = variable("HOME");
    std::string config = variable("XDG_CONFIG_HOME");
    std::string data = variable("XDG_DATA_HOME");
    const long uid = invokingUid();
    // uid > 0 leaves out both -1, nobody named, and root itself, whose own variables then hold.
    if (environment.effectiveUid == 0 && uid > 0) {
        if (const passwd* entry = getpwuid(static_cast<uid_t>(uid)))
            home = entry->pw_dir;
        config.clear();
        data.clear();
    }
    // A relative XDG folder is ignored like a missing one. Without a home as well, config stays
    // empty and no user hive is set.
    if (config.empty() || config[0] != '/')
        config = home.empty() ? std::string() : home + "/.config";
    if (data.empty() || data[0] != '/')
        data = home.empty() ? std::string() : home + "/.local/share";
    if (!config.empty())
        environment.userHive = userHiveForConfigFolder(config);
    environment.userDataHome = data;
    return environment;
}
