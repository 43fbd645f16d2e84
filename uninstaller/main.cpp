/*
 * Sets up this process's environment first, because uninstallerMain reads it throughout.
 */
#include "uninstaller/UninstallEnvironment.h"
#include "uninstaller/UninstallerMain.h"

int main(int argc, char** argv) {
    uninstallEnvironment() = environmentOfProcess();
    return uninstallerMain(argc, argv);
}
