/*
 * Runs the whole removal on a made-up installation and checks what goes, what stays and what is
 * reported. SetUp lays out files, log text and both hives in a temporary root, with a bait folder
 * outside it; a test alters these, writes the log, calls removeInstallation and then inspects
 * files, hives and report. The log and the recorded prefix unlock the removal: if either is
 * absent, the installed files stay. A path from the log or the records that leads out of its
 * permitted place is refused, and the report is then incomplete.
 */
#include "UninstallTestSupport.h"

#include "uninstaller/PathComponents.h"
#include "uninstaller/Registry.h"
#include "uninstaller/RemovalEngine.h"

#include <algorithm>
#include <functional>

namespace {

const std::string kMap = kShare + "/ReflectionMaps/Sky.jpg";
const std::string kShortcut = "/usr/local/share/applications/lustrane7.desktop";
const std::string kOtherProduct = "/usr/local/share/Vantroke/Other Product/keep.txt";
// Lives in the user's hive. Removal takes its subkeys shortcuts and ServerPaths but leaves the key
// itself with its Prefix value.
const std::string kInstallation = "Software\\Vantroke\\Lustrane 7\\installation";

bool contains(const std::vector<std::string>& list, const std::string& item) {
    return std::find(list.begin(), list.end(), item) != list.end();
}

} // namespace

class RemovalEngineTest : public UninstallRootTest {
public:
    // Puts everything in place except the log file. m_log only holds its text, so a test can
    // change it before writing it, or leave the log out.
    void SetUp() override {
        UninstallRootTest::SetUp();
        std::string pattern = (fs::temp_directory_path() / "lustrane-bait-XXXXXX").string();
        ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
        // mkdtemp has filled in the real name. The folder lies beside the root, so a recorded path
        // reaches it only by ".." steps or through a link.
        m_bait = pattern;
        std::ofstream(m_bait / "bait.txt") << "bait";
        std::ofstream(m_bait / "bait.desktop") << "bait";

        recordPrefix();
        for (const std::string& file : {kPreset, kMap, kProgram, kUninstaller, kShortcut, kOtherProduct})
            writeFile(file);
        m_noLog = false;
        // The shortcut is not listed here. It is known only from the shortcuts record below, so a
        // full removal has to use both sources.
        m_log = kPreset + "\n" + kMap + "\n" + kProgram + "\n" + kUninstaller + "\n";

        RegistryHive user;
        user.setValue(kInstallation, RegistryHive::text("Prefix", "/usr/local"));
        user.setValue(kInstallation + "\\shortcuts", RegistryHive::text("lustrane7", kShortcut));
        user.setValue(kInstallation + "\\ServerPaths", RegistryHive::text("Lustrane 7", kProgram));
        // The default value has an empty name. Taken as the name of a subkey to delete, it would
        // mean the parent key itself, and deleteMachineTree with an empty subkey name empties the
        // parent, Other Product included.
        user.setValue(kInstallation + "\\ServerPaths", RegistryHive::text("", "default value, no key"));
        saveUserHive(user);

        // Starts from the saved hive and not from an empty one: recordPrefix has put the prefix
        // there, and saving replaces the whole file.
        RegistryHive machine = machineHive();
        machine.setValue("Software\\Vantroke\\Lustrane 7", RegistryHive::text("ServerPath", kProgram));
        machine.setValue("Software\\Vantroke\\Lustrane 7\\Deeper", RegistryHive::text("x", "1"));
        machine.setValue("Software\\Vantroke\\Other Product", RegistryHive::text("ServerPath", "/opt/other"));
        machine.setValue(
            "Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\Quorvel Software Lustrane 7",
            RegistryHive::text("DisplayName", "Lustrane 7"));
        machine.setValue("Software\\Classes\\Vantroke.Fotivo.Image\\Shell", RegistryHive::text("", "open"));
        machine.setValue("Software\\Classes\\Vantroke.Fotivo.Sidecar", RegistryHive::text("", "xmp"));
        machine.setValue("Software\\Classes\\.jpg\\OpenWithProgIds",
                         RegistryHive::text("Vantroke.Fotivo.Image", ""));
        // Another program's entry under the same extension. Only the value Vantroke.Fotivo.Image
        // may leave .jpg, while .sr2 is left without values.
        machine.setValue("Software\\Classes\\.jpg\\OpenWithProgIds", RegistryHive::text("Some.Viewer", ""));
        machine.setValue("Software\\Classes\\.sr2\\OpenWithProgIds",
                         RegistryHive::text("Vantroke.Fotivo.Image", ""));
        saveMachineHive(machine);
    }

    void TearDown() override {
        // With an error code remove_all does not throw, so trouble with the bait cannot keep the
        // base class from restoring the environment.
        std::error_code ignored;
        fs::remove_all(m_bait, ignored);
        UninstallRootTest::TearDown();
    }

    // A path from inside the root that lands on the bait folder.
    std::string escapingPath(const std::string& from, const std::string& name) const {
        // from has to exist below the root, since the system resolves each ".." from a real
        // folder.
        std::string path = from;
        // Climbs at least to "/", where further ".." steps have no effect. For /usr/local/share in
        // a root such as /tmp/x that is 3 + 1 + 2 = 6 steps, one more than the 5 folders to leave.
        // The bait's absolute path then follows.
        for (size_t i = 0; i < PathComponents(from).size() + 1 + PathComponents(m_root.string()).size(); ++i)
            path += "/..";
        return path + m_bait.string() + "/" + name;
    }

    // Public, because the case lambdas reach these through a RemovalEngineTest reference. From the
    // class gtest derives for each test, protected members would not be accessible that way.
    fs::path m_bait;
    std::string m_log;
    bool m_noLog = false;
};

TEST_F(RemovalEngineTest, LogFixturesRemoveWhatIsListedAndNothingElse) {
    struct Case {
        const char* name;
        // Runs on the fresh installation before the log is written, so it may change both m_log
        // and the files.
        std::function<void(RemovalEngineTest&)> prepare;
        bool complete;
        // Checked as a subset: report.left may hold more than these. The "../" case, for one,
        // expects an incomplete report but names no path here.
        std::vector<std::string> left;  // besides, all listed files are gone
        std::vector<std::string> stays; // paths that must still be there
        std::vector<std::string> gone;  // paths that must be gone
        // Compared exactly and in order, unlike left. The empty default lets the other cases omit
        // it and still assert that nothing is pending.
        std::vector<std::string> pending = {};
    };
    const std::string link = kShare + "/link";
    const Case cases[] = {
        {"LF log", [](RemovalEngineTest&) {}, true, {}, {kOtherProduct}, {kShare, kLog}},
        {"CRLF log",
         [](RemovalEngineTest& t) {
             // If the CR were kept, each path would end in "\r" and match no file.
             t.m_log = kPreset + "\r\n" + kMap + "\r\n" + kProgram + "\r\n" + kUninstaller + "\r\n";
         },
         true,
         {},
         {kOtherProduct},
         {kShare}},
        {"byte-order mark, final line without line end",
         [](RemovalEngineTest& t) {
             // The mark is joined to the first path, which would not start with "/" unless the
             // three bytes are dropped. The last path has no line end and must count all the same.
             t.m_log = "\xEF\xBB\xBF" + kPreset + "\n" + kMap + "\n" + kProgram + "\n" + kUninstaller;
         },
         true,
         {},
         {},
         {kShare, kPreset, kUninstaller}},
        {"Ctrl-Z ends the log",
         [](RemovalEngineTest& t) { t.m_log = kPreset + "\n" + kProgram + "\n\x1A" + kMap + "\n"; },
         true,
         {},
         {kMap, kShare + "/ReflectionMaps"},
         {kPreset, kShare + "/Lustrane"}},
        {"empty and one-byte lines are ignored",
         [](RemovalEngineTest& t) { t.m_log = "\n/\nx\r\n" + t.m_log; },
         true,
         {},
         {},
         {kShare}},
        {"read-only file",
         [](RemovalEngineTest& t) {
             // Takes away the write permission only. On Linux deleting a file depends on its
             // folder's permissions, and the removal must not stop at the file's own mode.
             fs::permissions(t.real(kMap), fs::perms::owner_read | fs::perms::group_read);
         },
         true,
         {},
         {},
         {kMap, kShare}},
        {"a file that cannot be deleted (a folder with content where the log names a file)",
         [](RemovalEngineTest& t) {
             // A folder with content cannot be deleted as a file even by root, whereas permission
             // bits would not hold root back. The path therefore stays, is reported as left and is
             // queued for later, and its parent folders stay with it.
             fs::remove(t.real(kMap));
             t.writeFile(kMap + "/inside");
         },
         false,
         {kMap},
         {kMap, kShare + "/ReflectionMaps", kShare},
         {kPreset, kShare + "/Lustrane"},
         {kMap}},
        {"maker folder in lower case",
         [](RemovalEngineTest& t) {
             // The listed file goes, but its emptied folder stays: clean-up of folders does not
             // take vantroke for Vantroke.
             t.writeFile("/usr/local/share/vantroke/Lustrane 7/a.txt");
             t.m_log += "/usr/local/share/vantroke/Lustrane 7/a.txt\n";
         },
         true,
         {},
         {"/usr/local/share/vantroke/Lustrane 7"},
         {"/usr/local/share/vantroke/Lustrane 7/a.txt"}},
        {"a ../ line that leaves the root",
         [](RemovalEngineTest& t) { t.m_log += t.escapingPath("/usr/local/share", "bait.txt") + "\n"; },
         false,
         {},
         {},
         {kShare}},
        {"a line outside the prefix",
         [](RemovalEngineTest& t) {
             // The prefix is /usr/local, so this line is refused although the file lies inside the
             // root. It appears in left but not among the pending deletions, or it would be
             // deleted later after all.
             t.writeFile("/etc/important.conf");
             t.m_log += "/etc/important.conf\n";
         },
         false,
         {"/etc/important.conf"},
         {"/etc/important.conf"},
         {kShare}},
        {"a line through a symbolic link that leaves the root",
         [link](RemovalEngineTest& t) {
             // As text, link/bait.txt lies within the prefix; only resolving the link shows that
             // it leads out. The link itself is not listed, so it stays and keeps kShare from
             // being empty.
             fs::create_directory_symlink(t.m_bait, t.real(link));
             t.m_log += link + "/bait.txt\n";
         },
         false,
         {link + "/bait.txt"},
         {link, kShare},
         {kPreset}},
        {"a listed symbolic link is removed, not followed",
         [link](RemovalEngineTest& t) {
             // Here the link is the last part of the listed path, so removing it touches only the
             // link. One points to a folder and one to a file, as both look like their target to
             // calls that follow links.
             fs::create_directory_symlink(t.m_bait, t.real(link));
             fs::create_symlink(t.m_bait / "bait.txt", t.real(kShare + "/file-link"));
             t.m_log += link + "\n" + kShare + "/file-link\n";
         },
         true,
         {},
         {},
         {link, kShare}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Gives each case a new root and bait. gtest has already run SetUp once and will run
        // TearDown after the loop, so the pairs still match.
        TearDown();
        SetUp();
        c.prepare(*this);
        if (!m_noLog)
            writeFile(kLog, m_log);

        const RemovalReport report = removeInstallation();

        EXPECT_EQ(report.complete(), c.complete);
        for (const std::string& path : c.left)
            EXPECT_TRUE(contains(report.left, path)) << path;
        for (const std::string& path : c.stays)
            EXPECT_TRUE(exists(path)) << path;
        for (const std::string& path : c.gone)
            EXPECT_FALSE(exists(path)) << path;
        // Holds in the Ctrl-Z case too, where the log does not name the uninstaller: its removal
        // cannot depend on being listed.
        EXPECT_FALSE(exists(kUninstaller));
        EXPECT_FALSE(exists(kShortcut));
        EXPECT_TRUE(exists(kOtherProduct));
        // The maker folder is shared with Other Product, so it must stay even when kShare is gone.
        EXPECT_TRUE(exists("/usr/local/share/Vantroke"));
        EXPECT_TRUE(exists("/usr/local/share"));
        // The bait outside the root is never touched.
        EXPECT_TRUE(fs::exists(m_bait / "bait.txt"));
        EXPECT_TRUE(fs::exists(m_bait / "bait.desktop"));
        // A file that could not go is listed for later deletion; refused ones are not.
        std::ifstream pendingFile(real(pendingDeletionsPath()));
        // If no pending file was written, the stream is not open, the loop reads nothing and the
        // list stays empty.
        std::vector<std::string> pending;
        for (std::string line; std::getline(pendingFile, line);)
            pending.push_back(line);
        EXPECT_EQ(pending, c.pending);
    }
}

TEST_F(RemovalEngineTest, RegistryRecordsGoAndTheInstallationKeyStays) {
    writeFile(kLog, m_log);
    const RemovalReport report = removeInstallation();
    EXPECT_TRUE(report.complete());

    const RegistryHive user = userHive();
    // The key stays with its Prefix value while its two subkeys go, so the deletion has to name
    // the subkeys and not the key.
    EXPECT_TRUE(user.keyExists(kInstallation));
    EXPECT_EQ(readUserText(kInstallation, "Prefix"), "/usr/local");
    EXPECT_FALSE(user.keyExists(kInstallation + "\\shortcuts"));
    EXPECT_FALSE(user.keyExists(kInstallation + "\\ServerPaths"));

    const RegistryHive machine = machineHive();
    EXPECT_FALSE(machine.keyExists("Software\\Vantroke\\Lustrane 7"));
    EXPECT_TRUE(machine.keyExists("Software\\Vantroke\\Other Product"));
    EXPECT_FALSE(machine.keyExists(
        "Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\Quorvel Software Lustrane 7"));
    // Both companion classes go, Image with its Shell subkey. The extension keys lose only the
    // value that names the companion.
    EXPECT_FALSE(machine.keyExists("Software\\Classes\\Vantroke.Fotivo.Image"));
    EXPECT_FALSE(machine.keyExists("Software\\Classes\\Vantroke.Fotivo.Sidecar"));
    EXPECT_EQ(listValueNames(RegistryRoot::LocalMachine, "Software\\Classes\\.jpg\\OpenWithProgIds"),
              std::vector<std::string>{"Some.Viewer"});
    EXPECT_TRUE(
        listValueNames(RegistryRoot::LocalMachine, "Software\\Classes\\.sr2\\OpenWithProgIds").empty());
    // The prefix is a setting of the machine and not of this product, so it outlives the removal.
    EXPECT_EQ(programFiles64(), "/usr/local");
    // With nothing pending no file is left behind. The folder that held the log goes as well, once
    // the log is gone.
    EXPECT_FALSE(exists(pendingDeletionsPath()));
    EXPECT_FALSE(exists("/usr/local/Quorvel Software"));
}

TEST_F(RemovalEngineTest, CompanionAssociationsLeaveTheMimeAppsLists) {
    writeFile(kLog, m_log);
    // A companion entry is cut out of its list, and a line whose list becomes empty is dropped:
    // image/jpeg goes, image/tiff keeps viewer and editor. Names are compared whole, so
    // "...desktop.old" stays. Comments, headers and the absent final line end must come through
    // unchanged.
    const std::string user = "[Default Applications]\n"
                             "image/jpeg=Vantroke.Fotivo.Image.desktop\n"
                             "image/tiff=viewer.desktop;Vantroke.Fotivo.Image.desktop;editor.desktop;\n"
                             "# image/png=Vantroke.Fotivo.Image.desktop\n"
                             "[Added Associations]\n"
                             "image/x-xmp=Vantroke.Fotivo.Sidecar.desktop;\n"
                             "text/plain=Vantroke.Fotivo.Image.desktop.old;\n"
                             "[Removed Associations]";
    writeFile("/home/tester/.config/mimeapps.list", user);
    // The distribution's list lies outside the prefix: never rewritten.
    const std::string system =
        "[Default Applications]\nimage/jpeg=viewer.desktop;Vantroke.Fotivo.Image.desktop\n";
    writeFile("/usr/share/applications/mimeapps.list", system);

    removeInstallation();

    std::ifstream in(real("/home/tester/.config/mimeapps.list"));
    // The extra parentheses around the first iterator are needed. Without them the line would
    // declare a function named after instead of reading the file.
    const std::string after((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_EQ(after, "[Default Applications]\n"
                     "image/tiff=viewer.desktop;editor.desktop;\n"
                     "# image/png=Vantroke.Fotivo.Image.desktop\n"
                     "[Added Associations]\n"
                     "text/plain=Vantroke.Fotivo.Image.desktop.old;\n"
                     "[Removed Associations]");
    std::ifstream systemIn(real("/usr/share/applications/mimeapps.list"));
    EXPECT_EQ(std::string((std::istreambuf_iterator<char>(systemIn)), std::istreambuf_iterator<char>()),
              system);
}

// Records can hold any text, so a recorded name alone must not decide what is deleted. The place,
// the kind of file and the product it belongs to count as well.
TEST_F(RemovalEngineTest, RecordedNamesChooseNothingOutsideTheirPlace) {
    writeFile(kLog, m_log);
    writeFile("/home/tester/notes.txt");
    writeFile("/home/tester/Desktop/other.desktop");
    writeFile("/home/tester/.local/share/applications/lustrane7-user.desktop");
    RegistryHive user = userHive();
    const std::string shortcuts = kInstallation + "\\shortcuts";
    // The target ends in .desktop and the text begins in a proper applications folder, so only
    // following the ".." steps shows that it leaves the root.
    user.setValue(shortcuts, RegistryHive::text(
                                 "escape", escapingPath("/usr/local/share/applications", "bait.desktop")));
    user.setValue(shortcuts, RegistryHive::text("not a shortcut", "/home/tester/notes.txt"));
    // A .desktop file, but neither in an applications folder nor named after this product: it
    // stays.
    user.setValue(shortcuts, RegistryHive::text("elsewhere", "/home/tester/Desktop/other.desktop"));
    user.setValue(
        shortcuts,
        RegistryHive::text("user menu", "/home/tester/.local/share/applications/lustrane7-user.desktop"));
    // Names a file that was never created. There is nothing to remove, so it must not appear in
    // left.
    user.setValue(shortcuts, RegistryHive::text("missing", "/usr/share/applications/lustrane7-gone.desktop"));
    writeFile("/usr/share/applications/fotivo.desktop");
    // The right folder and the right file type, but not this product's name: it stays.
    user.setValue(shortcuts, RegistryHive::text("another product", "/usr/share/applications/fotivo.desktop"));
    // These three name another product's key, a path below it and a parent step. None of them may
    // delete anything under Software\Vantroke.
    user.setValue(kInstallation + "\\ServerPaths", RegistryHive::text("Other Product", ""));
    user.setValue(kInstallation + "\\ServerPaths", RegistryHive::text("Other Product\\Sub", ""));
    user.setValue(kInstallation + "\\ServerPaths", RegistryHive::text("..", ""));
    saveUserHive(user);
    RegistryHive machine = machineHive();
    machine.setValue("Software\\Vantroke\\Other Product\\Sub", RegistryHive::text("x", "1"));
    saveMachineHive(machine);

    const RemovalReport report = removeInstallation();

    // The refused shortcuts alone make the report incomplete, as the log itself lists nothing out
    // of place.
    EXPECT_FALSE(report.complete());
    EXPECT_TRUE(fs::exists(m_bait / "bait.desktop"));
    EXPECT_TRUE(exists("/home/tester/notes.txt"));
    EXPECT_TRUE(exists("/home/tester/Desktop/other.desktop"));
    EXPECT_TRUE(contains(report.left, "/home/tester/notes.txt"));
    EXPECT_FALSE(exists("/home/tester/.local/share/applications/lustrane7-user.desktop"));
    EXPECT_FALSE(contains(report.left, "/usr/share/applications/lustrane7-gone.desktop"));
    EXPECT_TRUE(exists("/usr/share/applications/fotivo.desktop"));
    EXPECT_TRUE(machineHive().keyExists("Software\\Vantroke\\Other Product"));
    EXPECT_TRUE(machineHive().keyExists("Software\\Vantroke\\Other Product\\Sub"));
    EXPECT_TRUE(machineHive().keyExists("Software\\Vantroke"));
    // The records go even though some of the shortcuts were refused; those files remain known only
    // through the report.
    EXPECT_FALSE(userHive().keyExists(kInstallation + "\\shortcuts"));
}

// Without the log the files could never be found again once the uninstaller
// and the records were gone: nothing at all changes.
TEST_F(RemovalEngineTest, WithoutTheLogNothingIsRemoved) {
    // SetUp wrote no log file, so calling the engine right away is the case of a lost log.
    const RemovalReport report = removeInstallation();
    EXPECT_FALSE(report.logFound);
    EXPECT_FALSE(report.complete());
    for (const std::string& file : {kPreset, kMap, kProgram, kUninstaller, kShortcut})
        EXPECT_TRUE(exists(file)) << file;
    // The records must survive too, as a later run with the log restored would need them.
    EXPECT_TRUE(userHive().keyExists(kInstallation + "\\shortcuts"));
    EXPECT_TRUE(userHive().keyExists(kInstallation + "\\ServerPaths"));
    EXPECT_TRUE(machineHive().keyExists("Software\\Vantroke\\Lustrane 7"));
    EXPECT_TRUE(machineHive().keyExists("Software\\Classes\\Vantroke.Fotivo.Image"));
    EXPECT_TRUE(machineHive().keyExists(
        "Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\Quorvel Software Lustrane 7"));
}

TEST_F(RemovalEngineTest, WithoutAPrefixNothingIsRemoved) {
    writeFile(kLog, m_log);
    RegistryHive machine = machineHive();
    // Removes only the machine's prefix value. The user's hive still holds Prefix as /usr/local,
    // and that is not used as a substitute.
    machine.deleteValue("SOFTWARE\\Microsoft\\Windows\\CurrentVersion", "ProgramFilesDir");
    saveMachineHive(machine);
    const RemovalReport report = removeInstallation();
    EXPECT_FALSE(report.complete());
    for (const std::string& file : {kPreset, kMap, kProgram, kUninstaller, kLog})
        EXPECT_TRUE(exists(file)) << file;
}
