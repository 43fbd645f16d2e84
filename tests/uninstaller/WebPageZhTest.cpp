/*
 * Checks the web page opened at the end of an uninstall: which addresses are accepted, which user
 * the opener runs as, and that a whole run opens it once. A shell script placed first on PATH
 * stands in for xdg-open and appends a line to a notes file at each start. The code under test
 * runs in a forked child that may change its user and environment for good, so results come back
 * through the exit status and files in the script's folder. The notes file outlives a child, so
 * tests that loop delete it before each case.
 */
#include "UninstallTestSupport.h"

#include "uninstaller/BuildSettings.h"
#include "uninstaller/LocalizedStrings.h"
#include "uninstaller/UninstallerMain.h"
#include "uninstaller/WebPage.h"

#include <pwd.h>
#include <sys/wait.h>

#include <cstring>
#include <functional>

namespace {

// Compared whole with text 306 and with the opener's notes, so any change to that text has to be
// made here too.
const char kAddress[] = "https://www.vantroke.cn/redirect/?product=Quorvel&version=4.0.2&referer=uninstall";

} // namespace

// The zh_CN distribution: Chinese texts and the closing web page, opened by a
// fake xdg-open that notes who started it and with what.
class WebPageTest : public UninstallRootTest {
public:
    void SetUp() override {
        UninstallRootTest::SetUp();
        std::string pattern = (fs::temp_directory_path() / "lustrane-xdg-XXXXXX").string();
        // mkdtemp replaces the X characters in place, so pattern holds the real folder name
        // afterwards.
        ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
        m_bin = pattern;
        // mkdtemp creates the folder for its owner alone; unchanged, another user could neither
        // start the script nor create the notes file.
        fs::permissions(m_bin, fs::perms::all); // the dropped user writes its note here
        // Each note holds user id, group id, number of arguments and first argument. The temporary
        // stream closes at the end of the statement, so the script is complete before it is run.
        std::ofstream(m_bin / "xdg-open")
            << "#!/bin/sh\necho \"$(id -u) $(id -g) $# $1\" >> \"" << (m_bin / "calls").string() << "\"\n";
        fs::permissions(m_bin / "xdg-open", fs::perms::owner_all | fs::perms::group_read |
                                                fs::perms::group_exec | fs::perms::others_read |
                                                fs::perms::others_exec);
    }
    void TearDown() override {
        std::error_code ignored;
        fs::remove_all(m_bin, ignored);
        UninstallRootTest::TearDown();
    }

    // Runs `body` in a child, since dropping to another user is for good.
    int inChild(const std::function<int()>& body, const char* sudoUid, const char* pkexecUid = nullptr) {
        // The child works on a copy of the fixture, so changes to members such as m_output are
        // lost with it. It leaves by _exit, which skips the destructors and the TearDown that
        // would delete the folder under the parent.
        const pid_t pid = ::fork();
        if (pid == 0) {
            ::setenv("PATH", (m_bin.string() + ":" + std::getenv("PATH")).c_str(), 1);
            // A null value removes the variable, so a test run that was itself started through
            // sudo does not pass its own user on.
            for (auto [name, value] : {std::pair{"SUDO_UID", sudoUid}, std::pair{"PKEXEC_UID", pkexecUid}}) {
                if (value)
                    ::setenv(name, value, 1);
                else
                    ::unsetenv(name);
            }
            ::_exit(body());
        }
        int status = 0;
        ::waitpid(pid, &status, 0);
        // A child ended by a signal gives -1, which no exit status (0 to 255) can equal.
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }

    // A missing notes file yields an empty list, which is how the tests see that nothing was
    // opened.
    std::vector<std::string> calls() const {
        std::ifstream in(m_bin / "calls");
        std::vector<std::string> lines;
        for (std::string line; std::getline(in, line);)
            lines.push_back(line);
        return lines;
    }

    fs::path m_bin;
};

TEST_F(WebPageTest, OpensThePageOnceAsTheInvokingUserNeverAsRoot) {
    // Everything below depends on the zh_CN build, so a different one stops the test here.
    ASSERT_STREQ(distributionLocale(), "zh_CN");
    EXPECT_EQ(loadLocalizedString(306), kAddress);
    const auto open = [] {
        openUrlAsShellUser(loadLocalizedString(306));
        return 0;
    };
    const std::string own = std::to_string(::getuid());
    struct Case {
        const char* name;
        const char* sudoUid;
        const char* pkexecUid;
        std::vector<std::string> calls;
    };
    std::vector<Case> cases;
    // Only root can switch to another user, so the cases that name one need a root test run.
    if (::geteuid() == 0) {
        cases = {
            {"sudo names the user", "65534", nullptr, {}},
            {"pkexec names the user", nullptr, "65534", {}},
            {"root with no invoking user", nullptr, nullptr, {}},
            {"sudo names root", "0", nullptr, {}},
            {"a user that does not exist", "987654", nullptr, {}},
            {"not a number", "65534x", nullptr, {}},
        };
        // nobody's group differs between systems: take it from the user database.
        const std::string group = std::to_string(::getpwuid(65534) ? ::getpwuid(65534)->pw_gid : 65534);
        // Filled in by index because the group is known only now, so these two cases must stay
        // first in the table. The 1 shows that the address arrived as a single argument despite
        // its ampersands.
        cases[0].calls = {"65534 " + group + " 1 " + kAddress};
        cases[1].calls = {"65534 " + group + " 1 " + kAddress};
    } else {
        cases = {{"a user runs it",
                  nullptr,
                  nullptr,
                  {own + " " + std::to_string(::getgid()) + " 1 " + kAddress}}};
    }
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        fs::remove(m_bin / "calls");
        EXPECT_EQ(inChild(open, c.sudoUid, c.pkexecUid), 0);
        EXPECT_EQ(calls(), c.calls);
        // With position 0, rfind looks only at the start of the line: a note from root, "0 0 1
        // ...", would give 0, while "65534 ..." gives npos.
        for (const std::string& call : calls())
            EXPECT_NE(call.rfind("0 ", 0), 0u) << call;
    }
}

TEST_F(WebPageTest, AddressesThatAreNotPlainWebAddressesOpenNothing) {
    for (const char* address : {"", "   ", "file:///etc/passwd", "https://a b", "--help", "https://x\n--y"}) {
        SCOPED_TRACE(address);
        fs::remove(m_bin / "calls");
        const std::string text = address;
        // Under root a valid invoking user is named, so an empty list comes from the address and
        // not from a missing user.
        inChild(
            [text] {
                openUrlAsShellUser(text);
                return 0;
            },
            "65534");
        EXPECT_TRUE(calls().empty());
    }
}

TEST_F(WebPageTest, TheWholeRunOpensThePageAfterTheMessageInChinese) {
    recordPrefix();
    writeFile("/usr/local/bin/lustrane7-uninstall");
    writeFile("/usr/local/Quorvel Software/Lustrane 7 Uninstaller.log",
              "/usr/local/bin/lustrane7-uninstall\n");
    // Set before the fork, so the child inherits the answer in its copy of the stream.
    m_input.str("y\n");
    const int result = inChild(
        [this] {
            char program[] = "lustrane7-uninstall";
            char* argv[] = {program, nullptr};
            // By the time this returns the child may already run as user 65534, so writing the
            // messages file relies on the folder being open to everyone.
            const int code = uninstallerMain(1, argv);
            // The messages, for the parent to read.
            std::ofstream(m_bin / "messages") << m_output.str();
            return code;
        },
        ::geteuid() == 0 ? "65534" : nullptr);
    EXPECT_EQ(result, 0);
    EXPECT_EQ(calls().size(), 1u);
    std::ifstream in(m_bin / "messages");
    // The extra parentheses around the first iterator keep this from being read as a function
    // declaration.
    const std::string messages((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_NE(messages.find("卸载: 确定要卸载 Lustrane 7 吗？"), std::string::npos) << messages;
    EXPECT_NE(messages.find("卸载: 卸载完成"), std::string::npos) << messages;
}

// The order of the steps decides the results. "abc " followed by two NULs does not end in a space
// at first, so only the NULs go and the space stays. A NUL in front of " a" likewise shields the
// space behind it.
TEST(TrimText, TrailingSpaceThenNulsThenLeadingSpace) {
    struct Case {
        // Cases with NULs pass an explicit length, since building a string from the bare literal
        // would stop at the first NUL.
        std::string text;
        std::string expected;
    } cases[] = {
        {" \t https://x \r\n", "https://x"},
        {std::string("abc \0\0", 6), "abc "}, // space in front of the NULs stays
        {"    ", ""},
        {std::string("\0 a", 3), std::string("\0 a", 3)},
        {"", ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(trimText(c.text), c.expected);
}
