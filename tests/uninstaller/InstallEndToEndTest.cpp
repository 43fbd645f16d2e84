/*
 * Runs the real CMake install step and then the installed uninstaller as separate shell processes,
 * and checks the files and registry records left after each. DESTDIR and LUSTRANE_UNINSTALL_ROOT
 * point both at m_root, so paths such as /usr/local mean the same place to the installer, the
 * uninstaller and the checks. The install log has to be read before the removal, because the
 * uninstaller deletes it along with the files it lists.
 */
#include "UninstallTestSupport.h"

#include "uninstaller/Registry.h"
#include "uninstaller/RemovalEngine.h"

#include <sys/wait.h>

#include <cstdio>

namespace {

// Inside single quotes the shell treats only the quote itself as special, so each one closes the
// string, adds an escaped quote and opens it again: it's becomes 'it'\''s'.
std::string quoted(const std::string& text) {
    std::string out = "'";
    for (char c : text)
        out += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return out + "'";
}

// std::system gives a wait status, not an exit code. A command that did not exit normally yields
// -1, so 0 means that it ran to its end and succeeded.
int shell(const std::string& command) {
    const int status = std::system(command.c_str());
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// A file that cannot be opened reads as an empty string, so a missing install log shows up as an
// empty list in the test.
std::string readAll(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// A final newline adds no empty piece: "a\nb\n" gives two lines.
std::vector<std::string> lines(const std::string& text) {
    std::vector<std::string> out;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);)
        out.push_back(line);
    return out;
}

// Only the variables the two programs should see.
const char kCleanEnvironment[] =
    "env -u SUDO_UID -u SUDO_GID -u SUDO_USER -u PKEXEC_UID -u XDG_CONFIG_HOME "
    "-u XDG_DATA_HOME -u LANGUAGE -u LC_ALL -u LC_MESSAGES LANG=C HOME=/home/tester ";

} // namespace

class InstallEndToEndTest : public UninstallRootTest {
public:
    void install() {
        // Both output streams go to install.txt under the root, so a failed install can show its
        // own messages in the assertion.
        const std::string command = std::string(kCleanEnvironment) + "DESTDIR=" + quoted(m_root.string()) +
                                    " " + quoted(LUSTRANE_CMAKE_COMMAND) + " --install " +
                                    quoted(LUSTRANE_BUILD_DIR) + " --prefix /usr/local > " +
                                    quoted((m_root / "install.txt").string()) + " 2>&1";
        ASSERT_EQ(shell(command), 0) << readAll(m_root / "install.txt");
    }

    // Answers go in through a pipe, as a script would give them.
    int uninstall(const std::string& answers) {
        std::ofstream(m_root / "answers.txt") << answers;
        // The status of a pipeline is that of its last command, so the uninstaller's exit code is
        // returned and not that of cat. The environment prefix stands after the pipe for the same
        // reason: it has to apply to the uninstaller. Only its error stream is kept for the
        // checks.
        const std::string command = "cat " + quoted((m_root / "answers.txt").string()) + " | " +
                                    kCleanEnvironment + "LUSTRANE_UNINSTALL_ROOT=" + quoted(m_root.string()) +
                                    " " + quoted(real(kUninstaller).string()) + " 2> " +
                                    quoted((m_root / "messages.txt").string());
        return shell(command);
    }

    static constexpr const char* kUninstaller = "/usr/local/bin/lustrane7-uninstall";
    static constexpr const char* kLog = "/usr/local/Quorvel Software/Lustrane 7 Uninstaller.log";
    static constexpr const char* kShortcut = "/usr/local/share/applications/lustrane7.desktop";
};

TEST_F(InstallEndToEndTest, AnInstalledBuildIsRemovedAndNothingElse) {
    struct Case {
        const char* name;
        bool secondProduct;
    } cases[] = {{"alone under the maker folder", false}, {"beside a second product of the maker", true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The framework has already called SetUp once. Each case ends that round and starts
        // another, so the second install does not build on the first case's leftovers; the
        // framework's own TearDown closes the last round.
        TearDown();
        SetUp();
        install();
        const std::vector<std::string> listed = lines(readAll(real(kLog)));
        ASSERT_FALSE(listed.empty());
        for (const std::string& file : listed) {
            EXPECT_TRUE(exists(file)) << file;
            // Searching backwards from position 0 can match only at the start, so this is a prefix
            // test.
            EXPECT_EQ(file.rfind("/usr/local/", 0), 0u) << file;
        }
        EXPECT_TRUE(std::find(listed.begin(), listed.end(), kUninstaller) != listed.end());
        EXPECT_TRUE(exists(kShortcut));
        // A foreign file under the maker's folder decides whether that shared folder may go: it
        // must survive with the file in it and disappear when nothing else is there.
        const std::string other = "/usr/local/share/Vantroke/Other Product/keep.txt";
        if (c.secondProduct)
            writeFile(other);
        // Records the install step made, read as the uninstaller reads them.
        uninstallEnvironment().userHive = userHiveForConfigFolder("/home/tester/.config");
        EXPECT_EQ(programFiles64(), "/usr/local");
        EXPECT_EQ(readUserText(installationKey() + "\\shortcuts", "lustrane7"), kShortcut);
        EXPECT_EQ(listUserValueNames(installationKey() + "\\ServerPaths"),
                  std::vector<std::string>{"Lustrane 7"});
        EXPECT_TRUE(machineHive().keyExists("Software\\Vantroke\\Lustrane 7"));

        // A second install over the first keeps one set of records.
        install();
        EXPECT_EQ(listUserValueNames(installationKey() + "\\shortcuts"),
                  std::vector<std::string>{"lustrane7"});

        // Declining also exits with 0, so the exit code cannot tell a refusal from a removal; the
        // check that the uninstaller still exists does.
        EXPECT_EQ(uninstall("n\n"), 0);
        EXPECT_TRUE(exists(kUninstaller));
        EXPECT_EQ(uninstall("y\n"), 0) << readAll(m_root / "messages.txt");
        EXPECT_NE(readAll(m_root / "messages.txt").find("Uninstall: Uninstall Complete"), std::string::npos);

        for (const std::string& file : listed)
            EXPECT_FALSE(exists(file)) << file;
        EXPECT_FALSE(exists("/usr/local/share/Vantroke/Lustrane 7"));
        EXPECT_EQ(exists("/usr/local/share/Vantroke"), c.secondProduct);
        EXPECT_EQ(exists(other), c.secondProduct);
        EXPECT_TRUE(exists("/usr/local/share"));
        EXPECT_FALSE(exists(kShortcut));
        EXPECT_FALSE(exists(kLog));
        EXPECT_FALSE(exists(kUninstaller));
        EXPECT_FALSE(exists(pendingDeletionsPath()));

        // The hives are fetched again here because another process changed them. The user's
        // installation key itself stays and only its two subkeys go, while the machine key is
        // removed whole.
        const RegistryHive user = userHive();
        EXPECT_TRUE(user.keyExists(installationKey()));
        EXPECT_FALSE(user.keyExists(installationKey() + "\\shortcuts"));
        EXPECT_FALSE(user.keyExists(installationKey() + "\\ServerPaths"));
        const RegistryHive machine = machineHive();
        EXPECT_FALSE(machine.keyExists("Software\\Vantroke\\Lustrane 7"));
        EXPECT_FALSE(machine.keyExists("Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\" +
                                       uninstallEntryName()));
    }
}
