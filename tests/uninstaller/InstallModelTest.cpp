/*
 * Sets up a small imitation of /proc under the test root with addProcess, giving each pid an
 * executable link and, where needed, a memory map. The lower tests read names and mappings from it
 * directly; the last one lets InstallModel combine both with the hosts recorded in the machine
 * hive. Pieces of text are split by a helper tested here on its own.
 */
#include "UninstallTestSupport.h"

#include "uninstaller/InstallModel.h"
#include "uninstaller/ProcessList.h"

class ProcessListTest : public UninstallRootTest {};

TEST_F(ProcessListTest, ImageNamesComeFromTheExecutableLinks) {
    // The old entry must vanish: the call replaces the vector's contents, where splitText adds to
    // them.
    std::vector<std::string> names = {"stale"};
    processImageNames(names);
    EXPECT_TRUE(names.empty()); // no <root>/proc at all
    EXPECT_FALSE(isProcessRunning("/usr/bin/anything"));

    // The pids are added out of order and expected as 9, 10, 100. That is numeric order; sorted as
    // text, 10 and 100 would come before 9. The " (deleted)" that Linux appends to the link of a
    // removed executable is not part of the name.
    addProcess(10, "/opt/Adobe/photoshop.exe");
    addProcess(9, "/usr/bin/Photoshop.exe.old");
    addProcess(100, "/usr/local/bin/lustrane7 (deleted)");
    fs::create_directories(m_root / "proc" / "self"); // not a pid
    fs::create_directories(m_root / "proc" / "55");   // a process we may not look at
    processImageNames(names);
    EXPECT_EQ(names, (std::vector<std::string>{"Photoshop.exe.old", "photoshop.exe", "lustrane7"}));

    // Only the part after the last slash is compared, whole and without regard to case. Neither a
    // shared ending (hotoshop.exe) nor a shared beginning (photoshop.exe.older) is enough.
    struct Case {
        const char* path;
        bool running;
    } cases[] = {
        {"/opt/Adobe/Adobe Photoshop CC 2018/PhotoShop.exe", true}, // letter case ignored
        {"PhotoShop.exe", true},                                    // no folder: the whole path
        {"/x/Photoshop.exe.old", true},
        {"/x/hotoshop.exe", false},
        {"/x/photoshop.exe.older", false},
        {"/usr/local/bin/", false}, // an empty file name matches nothing
        {"", false},
        {"/usr/local/bin/LUSTRANE7", true},
    };
    for (const Case& c : cases)
        EXPECT_EQ(isProcessRunning(c.path), c.running) << c.path;
}

TEST_F(ProcessListTest, HostsAreTheProcessesThatMapThePlugin) {
    // The mapped file's path is the last field of a maps line. Pids 5 and 7 are both gimp-2.10 and
    // give one entry, krita counts although its mapped file is marked deleted, and the .so.bak
    // mapping does not match.
    const std::string line = "7f00-7f01 r-xp 00000000 08:01 77 /usr/local/lib/lustrane7-plugin.so";
    addProcess(5, "/usr/bin/gimp-2.10", "55aa-55ab r--p 0 08:01 1 /usr/bin/gimp-2.10\n" + line + "\n");
    addProcess(6, "/usr/bin/krita", line + " (deleted)\n");
    addProcess(7, "/usr/bin/gimp-2.10", line + "\n");
    addProcess(8, "/usr/bin/viewer", "7f00-7f01 r-xp 0 08:01 1 /usr/lib/lustrane7-plugin.so.bak\n");
    EXPECT_EQ(processesMapping("lustrane7-plugin.so"), (std::vector<std::string>{"gimp-2.10", "krita"}));
}

TEST(SplitText, PiecesBetweenDelimiters) {
    struct Case {
        const char* text;
        std::vector<std::string> pieces;
    } cases[] = {
        {"", {}},        {"lustrane7", {"lustrane7"}}, {"a;b", {"a", "b"}}, {"a;", {"a", ""}},
        {";", {"", ""}}, {"a;;b", {"a", "", "b"}},
    };
    for (const Case& c : cases) {
        // The first element shows that pieces are appended. Empty text adds none, while ";" adds
        // two empty ones, one for each side of the delimiter.
        std::vector<std::string> pieces = {"kept"};
        splitText(c.text, ";", pieces);
        std::vector<std::string> expected = {"kept"};
        expected.insert(expected.end(), c.pieces.begin(), c.pieces.end());
        EXPECT_EQ(pieces, expected) << c.text;
    }
}

class InstallModelTest : public UninstallRootTest {};

TEST_F(InstallModelTest, RunningHostsListsRecordedHostsPluginHostsAndTheProgram) {
    recordPrefix();
    RegistryHive machine = machineHive();
    machine.setValue("SOFTWARE\\Adobe\\Photoshop\\120.0",
                     RegistryHive::text("ApplicationPath", "/opt/Adobe/Adobe Photoshop 2012 Edition/"));
    machine.setValue("SOFTWARE\\Adobe\\Photoshop\\120.0",
                     RegistryHive::text("PluginPath", "/opt/Adobe/Plug-ins/"));
    // The values were set in a local hive object, so they have to be saved before the model is
    // asked for its hosts.
    saveMachineHive(machine);
    fs::create_directories(real("/opt/Adobe/Plug-ins"));

    InstallModel model;
    ASSERT_EQ(model.installedHosts().size(), 1u);
    // A recorded host is installed but does not count as running until a process carries its name.
    EXPECT_TRUE(model.runningHosts().empty());

    // Two program processes whose names differ only in case lead to one entry, and the
    // uninstaller's own process leads to none.
    addProcess(30, "/usr/local/bin/Lustrane7");
    addProcess(31, "/usr/local/bin/lustrane7");
    addProcess(32, "/usr/local/bin/lustrane7-uninstall");
    addProcess(20, "/usr/bin/gimp", "7f00-7f01 r-xp 0 08:01 1 /usr/local/lib/lustrane7-plugin.so\n");
    addProcess(10, "/wine/photoshop.exe");
    const RunningList running = model.runningHosts();
    std::vector<std::string> names;
    for (const InfoByKey* entry : running.entries)
        names.push_back(entry->info(static_cast<int>(InfoKey::DisplayName)));
    EXPECT_EQ(names, (std::vector<std::string>{"Photoshop", "gimp", "lustrane7"}));
    // The entries are plain pointers. The two for gimp and the program are owned by the returned
    // list, the recorded host by the model, so both must outlive any use of them.
    EXPECT_EQ(running.owned.size(), 2u); // the recorded host stays the model's
    EXPECT_EQ(running.entries[0], model.installedHosts()[0]);
    EXPECT_EQ(running.entries[2]->info(static_cast<int>(InfoKey::Version)), "");
}
