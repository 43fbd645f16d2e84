/*
 * Runs one uninstall as a chain of gates: records, rights, the user's consent and a check for
 * running programs. Only when all of them let it through does removeInstallation() touch anything,
 * and its report then decides the closing message and the exit code. The gates read the shared
 * uninstallEnvironment(), so that has to be filled before uninstallerMain is called.
 */
#include "uninstaller/UninstallerMain.h"

#include "uninstaller/BuildSettings.h"
#include "uninstaller/InstallModel.h"
#include "uninstaller/LocalizedStrings.h"
#include "uninstaller/MessageBox.h"
#include "uninstaller/PathComponents.h"
#include "uninstaller/Registry.h"
#include "uninstaller/RemovalEngine.h"
#include "uninstaller/RootFolder.h"
#include "uninstaller/UninstallEnvironment.h"
#include "uninstaller/WebPage.h"

#include <cstring>

namespace {

std::string parentOf(const std::string& path) {
    PathComponents folder(path);
    folder.popBack();
    return folder.toString();
}

// Without root rights the user must be able to change every folder the
// removal works in.
bool mayRemove() {
    // Root passes at once. Other users need write access to the folders holding the log, the
    // uninstaller and the machine hive; a folder that does not exist is passed over and does not
    // block the removal.
    const UninstallEnvironment& environment = uninstallEnvironment();
    if (environment.effectiveUid == 0)
        return true;
    for (const std::string& file : {uninstallLogPath(), uninstallerFilePath(), environment.machineHive}) {
        const std::string folder = parentOf(file);
        bool isFolder = false;
        if (existsUnderRoot(folder, &isFolder) &&
            !folderWritableBy(folder, environment.effectiveUid, environment.effectiveGid, environment.groups))
            return false;
    }
    return true;
}

} // namespace

int uninstallerMain(int argc, char** argv) {
    const std::string caption = loadLocalizedString(kStringCaption);
    // The first argument replaces the built-in product name in the messages only; it has no
    // influence on what is removed.
    const std::string product = argc >= 2 && argv[1] ? std::string(argv[1]) : std::string(kProductName);

    if (programFiles64().empty()) {
        messageBox(replaceAll(loadLocalizedString(kStringNoRecords), "%PRODUCT%", product), caption,
                   MessageStyle::Ok);
        return kExitIncomplete;
    }
    if (!mayRemove()) {
        messageBox(loadLocalizedString(kStringNotAdministrator), caption, MessageStyle::Ok);
        return kExitNotAuthenticated;
    }
    const std::string question = replaceAll(loadLocalizedString(kStringConfirm), "%PRODUCT%", product);
    if (messageBox(question, caption, MessageStyle::YesNo) != kAnswerYes)
        return 0;

    InstallModel model;
    for (;;) {
        // The list is fetched anew each round, so a program that was quit meanwhile drops out.
        // Only the first entry is named; with two running, the user is asked about the second once
        // the first is gone.
        const RunningList running = model.runningHosts();
        if (running.empty())
            break;
        const std::string name = running.entries.front()->info(static_cast<int>(InfoKey::DisplayName));
        const std::string text =
            replaceAll("%PROCESS% is still running. Please quit it before uninstalling.", "%PROCESS%", name);
        if (messageBox(text, caption, MessageStyle::RetryCancel) != kAnswerRetry)
            return 0;
    }

    const RemovalReport report = removeInstallation();
    int result = 0;
    if (report.complete()) {
        messageBox(loadLocalizedString(kStringComplete), caption, MessageStyle::Ok);
    } else {
        std::string text;
        if (!report.logFound)
            text = replaceAll(loadLocalizedString(kStringLogMissing), "%FILE%", uninstallLogPath());
        if (!report.left.empty()) {
            std::string files;
            // The line break goes in front of every path but the first, so two paths give two
            // lines and no empty one at the end.
            for (const std::string& path : report.left)
                files += (files.empty() ? "" : "\n") + path;
            text += (text.empty() ? "" : "\n") +
                    replaceAll(loadLocalizedString(kStringIncomplete), "%FILES%", files);
        }
        messageBox(text, caption, MessageStyle::Ok);
        result = kExitIncomplete;
    }
    // Has to stay behind the removal: when run as root, openUrlAsShellUser gives up root rights
    // for the rest of the process.
    if (std::strcmp(distributionLocale(), "zh_CN") == 0)
        openUrlAsShellUser(loadLocalizedString(kStringWebAddress));
    return result;
}
