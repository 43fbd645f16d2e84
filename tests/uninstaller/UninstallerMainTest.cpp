/*
 * Runs the uninstaller's main function in-process on a small fixture installation and checks its
 * exit code, its messages and which files remain. A test prepares files, records, processes or
 * variables, calls run with scripted answers, then counts phrases in the output. The output is
 * emptied at each run, so counts belong to the latest run, while files, process entries and
 * variables carry over within a test. After a run that removes something, a test has to put back
 * whatever its next run needs.
 */
#include "UninstallTestSupport.h"

#include "uninstaller/RemovalEngine.h"
#include "uninstaller/UninstallerMain.h"

#include <cstdlib>

class UninstallerMainTest : public UninstallRootTest {
public:
    void SetUp() override {
        UninstallRootTest::SetUp();
        // The message language follows these variables, as the German and French runs below show.
        // A locale inherited from the developer's shell would make the English phrases count zero.
        for (const char* name : {"LANGUAGE", "LC_ALL", "LC_MESSAGES", "LANG"})
            ::unsetenv(name);
        recordPrefix();
        for (const std::string& file : {kPreset, kProgram, kUninstaller})
            writeFile(file);
        // One path per line. The uninstaller lists itself, but the log does not list itself.
        writeFile(kLog, kPreset + "\n" + kProgram + "\n" + kUninstaller + "\n");
    }

    int run(const std::string& answers, std::vector<std::string> arguments = {}) {
        // Replacing the text does not reset the stream state. If an earlier run read to the end,
        // the next one would get no answers without this clear.
        m_input.clear();
        m_input.str(answers);
        m_output.str("");
        // The program path takes argv[0], so the caller's first argument arrives as argv[1].
        arguments.insert(arguments.begin(), kUninstaller);
        std::vector<char*> argv;
        // The pointers refer into the strings of arguments, so the insertion above must come
        // first: a later one could move the strings and leave argv dangling.
        for (std::string& argument : arguments)
            argv.push_back(argument.data());
        return uninstallerMain(static_cast<int>(argv.size()), argv.data());
    }

    bool untouched() const {
        return exists(kPreset) && exists(kProgram) && exists(kUninstaller) && exists(kLog);
    }
    size_t count(const std::string& text) const {
        size_t n = 0;
        // Steps past each match, so overlapping ones are not counted. The text must not be empty,
        // or pos would never advance.
        for (size_t pos = 0; (pos = m_output.str().find(text, pos)) != std::string::npos; pos += text.size())
            ++n;
        return n;
    }
};

TEST_F(UninstallerMainTest, EndsWithoutChangesWhenTheUserDoesNotConfirm) {
    struct Case {
        // The empty case is input that ends before an answer. In the last case a y follows the N
        // and must not be taken as consent.
        const char* answers;
    } cases[] = {{"n\n"}, {"no\n"}, {""}, {"maybe\n"}, {"later\nN\ny\n"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.answers);
        // Declining is an ordinary outcome, hence exit code 0. As nothing is removed, all cases
        // can share one installation.
        EXPECT_EQ(run(c.answers), 0);
        EXPECT_TRUE(untouched());
        EXPECT_EQ(count("Uninstall: Are you sure you want to uninstall Lustrane 7?"), 1u);
        EXPECT_EQ(count("Uninstall Complete"), 0u);
    }
}

TEST_F(UninstallerMainTest, ConfirmationNamesTheFirstArgument) {
    EXPECT_EQ(run("n\n", {"Lustrane 7 Pro", "ignored"}), 0);
    EXPECT_EQ(count("Are you sure you want to uninstall Lustrane 7 Pro?"), 1u);
    ::setenv("LANG", "de_DE.UTF-8", 1);
    // Without arguments the name falls back to Lustrane 7, here inside the German sentence.
    EXPECT_EQ(run("n\n"), 0);
    ::unsetenv("LANG");
    EXPECT_EQ(count("Deinstallation: Möchten Sie Lustrane 7 wirklich deinstallieren?"), 1u);
}

TEST_F(UninstallerMainTest, RunningProgramsBlockUntilTheyQuitOrTheUserCancels) {
    struct Case {
        const char* name;
        int pid;
        // Linux appends " (deleted)" to the exe link of a process whose file is gone, which the
        // third case imitates.
        std::string exe;
        std::string maps;
        const char* answers;
        const char* shown;
        // How often the message must appear: once after the confirmation and once more for each
        // retry. "y, r, retry" gives 3, and the end of the input then cancels; "y, c" gives 1.
        size_t times;
    } cases[] = {
        {"the program", 100, "/usr/local/bin/lustrane7", "", "y\nc\n", "lustrane7 is still running.", 1},
        {"a host with the plug-in mapped", 200, "/usr/bin/gimp-2.10",
         "7f0000000000-7f0000001000 r-xp 00000000 08:01 42 /usr/local/lib/lustrane7-plugin.so\n",
         "y\nr\nretry\n", "gimp-2.10 is still running. Please quit it before uninstalling.", 3},
        {"a deleted program file still runs", 300, "/usr/local/bin/lustrane7 (deleted)", "", "y\nr\n",
         "lustrane7 is still running.", 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        addProcess(c.pid, c.exe, c.maps);
        // A process that is neither: the uninstaller itself, an unrelated program.
        addProcess(c.pid + 1, "/usr/local/bin/lustrane7-uninstall");
        // The mapped file only contains the plug-in's name inside a longer one, so this process
        // counts as unrelated.
        addProcess(c.pid + 2, "/usr/bin/bash",
                   "7f00-7f01 r-xp 0 08:01 1 /usr/lib/liblustrane7-plugin.so.old\n");
        EXPECT_EQ(run(c.answers), 0);
        EXPECT_EQ(count(c.shown), c.times);
        EXPECT_TRUE(untouched());
        EXPECT_EQ(count("Uninstall Complete"), 0u);
        // A blocker left behind would also stop the later cases and the final removal.
        removeProcess(c.pid);
        removeProcess(c.pid + 1);
        removeProcess(c.pid + 2);
    }
    // Nothing blocking any more: the removal runs.
    addProcess(400, "/usr/bin/bash");
    EXPECT_EQ(run("y\n"), 0);
    EXPECT_FALSE(exists(kPreset));
}

TEST_F(UninstallerMainTest, CompleteAndIncompleteRunsSayWhatHappened) {
    EXPECT_EQ(run("y\n"), 0);
    EXPECT_EQ(count("Uninstall: Uninstall Complete"), 1u);
    EXPECT_FALSE(exists(kPreset));
    EXPECT_FALSE(exists(kUninstaller));
    EXPECT_FALSE(exists(kLog));

    // Again, now without the log: not complete, and the message says so.
    recordPrefix();
    // Only the uninstaller is put back; the log stays missing from the run above.
    writeFile(kUninstaller);
    EXPECT_EQ(run("y\n"), kExitIncomplete);
    EXPECT_EQ(count("Uninstall Complete"), 0u);
    EXPECT_EQ(count("The list of installed files was not found: " + kLog), 1u);
    EXPECT_TRUE(exists(kUninstaller)) << "without the log nothing is removed, the uninstaller least of all";

    // A file that cannot be deleted is named.
    writeFile(kPreset + "/content");
    writeFile(kLog, kPreset + "\n");
    ::setenv("LANG", "fr_FR.UTF-8", 1);
    EXPECT_EQ(run("y\n"), kExitIncomplete);
    ::unsetenv("LANG");
    EXPECT_EQ(count("La désinstallation n'a pas pu tout supprimer. Éléments restants :\n" + kPreset), 1u);
}

TEST_F(UninstallerMainTest, RefusesWithoutRecordsOrRights) {
    RegistryHive hive = machineHive();
    // Files and log stay in place, so the refusal can only come from the missing folder value.
    hive.deleteValue("SOFTWARE\\Microsoft\\Windows\\CurrentVersion", "ProgramFilesDir");
    saveMachineHive(hive);
    EXPECT_EQ(run("y\n"), kExitIncomplete);
    EXPECT_EQ(count("The installation records of Lustrane 7 were not found, so nothing was removed."), 1u);
    EXPECT_EQ(count("Are you sure"), 0u);
    EXPECT_TRUE(untouched());

    // A read-only installation run by a user who may not change it.
    recordPrefix();
    // Mode 755: the owner may write, group and others may only read and enter.
    for (const char* folder : {"/usr/local/bin", "/usr/local/Quorvel Software", "/usr/local/etc/Vantroke"})
        fs::permissions(real(folder), fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                                          fs::perms::others_read | fs::perms::others_exec);
    // The test process keeps its own identity; only the ids handed to the uninstaller change, so
    // the refusal is expected even when the tests run as root.
    uninstallEnvironment().effectiveUid = 54321;
    uninstallEnvironment().effectiveGid = 54321;
    EXPECT_EQ(run("y\n"), kExitNotAuthenticated);
    EXPECT_EQ(count("Uninstall cannot proceed unless an Administrator is logged on."), 1u);
    EXPECT_EQ(count("Are you sure"), 0u);
    EXPECT_TRUE(untouched());

    // The same user on an installation of their own goes on to the question.
    for (const char* folder : {"/usr/local/bin", "/usr/local/Quorvel Software", "/usr/local/etc/Vantroke"})
        ASSERT_EQ(::chown(real(folder).c_str(), 54321, 54321), ::geteuid() == 0 ? 0 : -1);
    // Only root can give the folders away. For other users the chown fails, as asserted above, and
    // there is no owned installation to test.
    if (::geteuid() == 0) {
        EXPECT_EQ(run("n\n"), 0);
        EXPECT_EQ(count("Are you sure"), 1u);
    }
}
