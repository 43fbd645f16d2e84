/*
 * Checks how Photoshop installations are read from a registry hive and turned into names, folders
 * and version texts. The host tests save keys to the machine hive of a temporary root, then either
 * let findPhotoshopHosts collect the hosts or build a PhotoshopHost on a single key. The prefix
 * must be in the saved hive as well, because the shared plug-in folder is expected below it. The
 * number test at the end needs no hive and covers the text conversions alone.
 */
#include "UninstallTestSupport.h"

#include "uninstaller/PhotoshopHost.h"

#include <memory>

namespace {

struct VersionKey {
    const char* name;
    const char* applicationPath; // nullptr: no value
    const char* pluginPath;
    // Tells found whether to create pluginPath on disk. A key whose folder is absent yields no
    // host (90.0 with /opt/gone), unless the version uses the shared CC folder, which found
    // creates each time (140.0).
    bool pluginFolderExists;
};

} // namespace

class PhotoshopHostTest : public UninstallRootTest {
public:
    // Runs one case in a fresh root and gives a line such as "90 Adobe Photoshop CS4 @
    // /opt/ps9/Plug-ins" for each host, in the order findPhotoshopHosts returns them. TearDown and
    // SetUp come first, so keys and folders of the previous case cannot leak into this one.
    std::vector<std::string> found(const std::vector<VersionKey>& keys) {
        TearDown();
        SetUp();
        recordPrefix("/usr/local");
        fs::create_directories(real("/usr/local/Common Files/Adobe/Plug-Ins/CC"));
        RegistryHive machine = machineHive();
        for (const VersionKey& key : keys) {
            const std::string path = std::string("SOFTWARE\\Adobe\\Photoshop\\") + key.name;
            if (key.applicationPath)
                machine.setValue(path, RegistryHive::text("ApplicationPath", key.applicationPath));
            machine.setValue(path, RegistryHive::text("PluginPath", key.pluginPath));
            if (key.pluginFolderExists)
                fs::create_directories(real(key.pluginPath));
        }
        // This key path begins with the same text as the Photoshop keys and its folder exists, yet
        // no case expects a line for it: the search must not take Elements for a Photoshop
        // version.
        machine.setValue("SOFTWARE\\Adobe\\Photoshop Elements\\15.0\\PluginPath",
                         RegistryHive::text("", "/opt/pse"));
        saveMachineHive(machine);
        fs::create_directories(real("/opt/pse"));

        std::vector<std::string> result;
        // The list holds bare pointers that the caller owns, so each host is deleted once its text
        // is taken.
        for (PhotoshopHost* host : findPhotoshopHosts()) {
            result.push_back(host->info(static_cast<int>(InfoKey::Version)) + " " + host->name() + " @ " +
                             host->folder(FolderKind::PlugIns));
            delete host;
        }
        return result;
    }
};

TEST_F(PhotoshopHostTest, HostsFromVersionKeys) {
    // The key number alone does not select this folder: 120.0 with "CC 2018" in its application
    // path gets it, while 120.0 without an application path keeps its own PluginPath, as does CC
    // 2014.
    const char* shared = "/usr/local/Common Files/Adobe/Plug-Ins/CC/";
    struct Case {
        const char* name;
        std::vector<VersionKey> keys;
        // Order counts, since the vectors are compared whole. Keys are sorted as text, descending,
        // so 90.0 precedes 80.0. Where two versions share a folder only the first is kept: 120
        // stays, 110 is dropped.
        std::vector<std::string> hosts;
    } cases[] = {
        {"two CC versions share one folder: the greatest name stays",
         {{"110.0", "/opt/Adobe/Adobe Photoshop CC 2017/", "/opt/ps17/Plug-ins", true},
          {"120.0", "/opt/Adobe/Adobe Photoshop CC 2018/", "/opt/ps18/Plug-ins", true}},
         {std::string("120 Adobe Photoshop CC 2018 @ ") + shared}},
        {"own plug-in folders: both, by name descending",
         {{"80.0", "/opt/Adobe/Adobe Photoshop CS3/", "/opt/ps8/Plug-ins", true},
          {"90.0", "/opt/Adobe/Adobe Photoshop CS4/", "/opt/ps9/Plug-ins", true}},
         {"90 Adobe Photoshop CS4 @ /opt/ps9/Plug-ins", "80 Adobe Photoshop CS3 @ /opt/ps8/Plug-ins"}},
        {"text order, not numbers: 9.0 before 130.0 (9 is too old)",
         {{"130.0", "/opt/Adobe/Adobe Photoshop CC 2014/", "/opt/ps13/Plug-ins", true},
          {"9.0", "/opt/Adobe/Old/", "/opt/ps0/Plug-ins", true}},
         {"130 Adobe Photoshop CC 2014 @ /opt/ps13/Plug-ins"}},
        {"12.0 is too old, 55.0 is skipped, 60.0 keeps its own folder",
         {{"12.0", "/opt/Adobe/Adobe Photoshop CS5/", "/opt/ps12/Plug-ins", true},
          {"55.0", "/opt/Adobe/Adobe Photoshop X/", "/opt/ps55/Plug-ins", true},
          {"60.0", "/opt/Adobe/Adobe Photoshop CS6 (64 Bit)/", "/opt/ps60/Plug-ins", true}},
         {"60 Adobe Photoshop CS6 (64 Bit) @ /opt/ps60/Plug-ins"}},
        {"a key that is no number",
         {{"Preview", "/opt/Adobe/Adobe Photoshop CC 2018/", "/opt/x/Plug-ins", true}},
         {}},
        {"without CC: the year still counts",
         {{"140.0", "/opt/Adobe/Adobe Photoshop 2020/", "/opt/ps20/Plug-ins", false}},
         {std::string("140 Adobe Photoshop 2020 @ ") + shared}},
        {"no application path: the name is made from the key",
         {{"120.0", nullptr, "/opt/ps/Plug-ins", true}},
         {"120 Adobe Photoshop CS12 (64 bit) @ /opt/ps/Plug-ins"}},
        {"a plug-in folder that is not there",
         {{"90.0", "/opt/Adobe/Adobe Photoshop CS4/", "/opt/gone", false}},
         {}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(found(c.keys), c.hosts) << c.name;
}

TEST_F(PhotoshopHostTest, FoldersAndInfoOfOneHost) {
    recordPrefix();
    RegistryHive machine;
    machine.setValue("SOFTWARE\\Adobe\\Photoshop\\120.0",
                     RegistryHive::text("ApplicationPath", "/opt/Adobe/Adobe Photoshop CC 2018/"));
    machine.setValue("SOFTWARE\\Adobe\\Photoshop\\60.0",
                     RegistryHive::text("PluginPath", "/opt/cs6/Plug-ins/"));
    machine.setValue("SOFTWARE\\Adobe\\Photoshop\\60.0", RegistryHive::text("ApplicationPath", "/opt/cs6"));
    saveMachineHive(machine);
    // Saving machine replaced the whole hive, so the prefix must be recorded after it.
    // recordPrefix loads the file first and thus keeps the Photoshop keys.
    recordPrefix();

    const PhotoshopHost cc("SOFTWARE\\Adobe\\Photoshop\\120.0", true, false);
    EXPECT_EQ(cc.folder(FolderKind::Executable), "/opt/Adobe/Adobe Photoshop CC 2018/PhotoShop.exe");
    EXPECT_EQ(cc.folder(FolderKind::PlugIns), "/usr/local/Common Files/Adobe/Plug-Ins/CC/");
    EXPECT_EQ(cc.folder(FolderKind::Panels), "/usr/local/Common Files/Adobe/Plug-Ins/CC/Panels");
    EXPECT_EQ(cc.folder(FolderKind::Scripts), "/usr/local/Common Files/Adobe/Plug-Ins/Presets/Scripts");
    EXPECT_EQ(cc.folder(static_cast<FolderKind>(3)), "");
    // The hive names the program, but no Photoshop file was put into the root, so the host does
    // not count as installed.
    EXPECT_FALSE(cc.isInstalled());
    EXPECT_TRUE(cc.is64Bit());
    EXPECT_EQ(cc.info(6), "Photoshop");
    EXPECT_EQ(cc.info(7), "120");
    for (int key : {0, 4, 5, 8})
        EXPECT_EQ(cc.info(key), "") << key;

    // Version 6.0 and a short application folder: a name from the key, and no panels.
    const PhotoshopHost old("SOFTWARE\\Adobe\\Photoshop\\6.0", false, false);
    // The second constructor argument is false here, so the name ends without "(64 bit)", unlike
    // that of cs6 below.
    EXPECT_EQ(old.name(), "Adobe Photoshop CS-1");
    EXPECT_FALSE(old.hasPanelsFolder());
    const PhotoshopHost cs6("SOFTWARE\\Adobe\\Photoshop\\60.0", true, false);
    EXPECT_EQ(cs6.name(), "Adobe Photoshop CS6 (64 bit)");
    // Scripts lie beside the last folder of the plug-in path: /opt/cs6/Plug-ins/ goes with
    // /opt/cs6/Presets/Scripts, just as Plug-Ins/CC/ goes with Plug-Ins/Presets/Scripts above.
    EXPECT_EQ(cs6.folder(FolderKind::Scripts), "/opt/cs6/Presets/Scripts");
    const PhotoshopHost elements("SOFTWARE\\Adobe\\Photoshop Elements\\15.0", true, true);
    EXPECT_EQ(elements.info(6), "Elements");
    EXPECT_EQ(elements.name(), "Adobe Photoshop Elements 15.0 (64 bit)");
    EXPECT_EQ(elements.folder(FolderKind::Scripts), "");
    // No Elements key was written, so no application path precedes the file name.
    EXPECT_EQ(elements.folder(FolderKind::Executable), "PhotoshopElementsEditor.exe");

    // Through the interfaces, destroyed as what it is seen as.
    std::unique_ptr<InfoByKey> info =
        std::make_unique<PhotoshopHost>("SOFTWARE\\Adobe\\Photoshop\\60.0", true, false);
    // The unique_ptr deletes the host through an InfoByKey pointer, which is defined only while
    // InfoByKey has a virtual destructor.
    EXPECT_EQ(info->info(7), "60");
}

// Leading blanks are skipped and the rest after the number is ignored: "0x10" gives 0, as reading
// stops at the x. Without a digit the call fails, even for "inf", which strtod would accept.
TEST(ReadNumber, LongestDecimalPrefix) {
    struct Case {
        const char* text;
        bool ok;
        double value;
    } cases[] = {{"120.0", true, 120},     {"2018\\", true, 2018}, {"  13.1x", true, 13.1},
                 {"2015.5", true, 2015.5}, {"x12", false, 0},      {"", false, 0},
                 {".5", true, 0.5},        {"0x10", true, 0},      {"inf", false, 0},
                 {"-", false, 0}};
    for (const Case& c : cases) {
        // No case expects -1, so a call that reports success without storing a number is noticed.
        double value = -1;
        EXPECT_EQ(readNumber(c.text, value), c.ok) << c.text;
        if (c.ok) {
            EXPECT_DOUBLE_EQ(value, c.value) << c.text;
        }
    }
    EXPECT_EQ(defaultNumberText(120), "120");
    // 13.1f is really about 13.1000004, so the text must be rounded to few digits, as a stream
    // does by default with six.
    EXPECT_EQ(defaultNumberText(13.1f), "13.1");
    EXPECT_EQ(defaultNumberText(6), "6");
}
