/*
 * Checks the registry that is kept in text files: its format, reads by value type, deletions, the
 * prefix lookup and the merged view of classes. Apart from the first test, which parses a string
 * in memory, the tests build a RegistryHive, save it below the temporary root and then call free
 * functions that work on the saved file. A change to a hive object is therefore invisible to those
 * functions until it is saved, and after a deletion the hive must be loaded again to see the
 * result.
 */
#include "UninstallTestSupport.h"

#include "uninstaller/Registry.h"

// A section is a key and a line is name=type:data, with %XX for bytes that would break the format:
// %3D is "=", %00 a zero byte. The output must match byte for byte, or rewriting a hive would lose
// comments and lines the parser cannot read.
TEST(RegistryHive, TextRoundTripKeepsValuesTypesAndLinesItDoesNotKnow) {
    const std::string text = "; written by hand\n"
                             "[Software\\Vantroke\\Lustrane 7]\n"
                             "ServerPath=sz:/usr/local/bin/lustrane7\n"
                             "=sz:default value\n"
                             "Odd%3Dname=sz:100%25 %3B sure\n"
                             "List=multi_sz:a%00b%00\n"
                             "Count=dword:4294967295\n"
                             "not a value line\n"
                             "[Software\\Other]\n"
                             "Flag=none:\n";
    const RegistryHive hive = RegistryHive::parse(text);
    EXPECT_EQ(hive.serialize(), text);
    // Key names ignore case, and a closing backslash makes no difference.
    const RegistryKey* key = hive.findKey("software\\VANTROKE\\lustrane 7\\");
    ASSERT_NE(key, nullptr);
    // ASSERT, since the lines below index into values. The five are ServerPath, the default value,
    // Odd=name, List and Count.
    ASSERT_EQ(key->values.size(), 5u);
    EXPECT_EQ(key->values[2].name, "Odd=name");
    // String data carries a closing zero byte that the sz text does not show: 11 characters and
    // the zero make 12.
    EXPECT_EQ(key->values[2].data, std::string("100% ; sure\0", 12));
    EXPECT_EQ(key->otherLines, std::vector<std::string>{"not a value line"});
}

class RegistryTest : public UninstallRootTest {};

TEST_F(RegistryTest, ValuesReadAsTextByType) {
    const std::string key = "Software\\Vantroke\\Values";
    RegistryHive hive;
    hive.setValue(key, RegistryHive::text("sz", "abc"));
    hive.setValue(key, RegistryHive::text("", "the default"));
    hive.setValue(key, RegistryHive::multiText("multi", {"a", "b"}));
    hive.setValue(key, RegistryHive::dword("max", 4294967295u));
    hive.setValue(key, RegistryHive::dword("zero", 0));
    hive.setValue(key, RegistryHive::text("expand", "$HOME/x", RegistryType::ExpandString));
    hive.setValue(key, RegistryValue{"none", RegistryType::None, "ignored"});
    // A DWORD needs four bytes. With two it reads as empty text, not as a number made from what is
    // there.
    hive.setValue(key, RegistryValue{"short", RegistryType::DWord, std::string("\x01\x02", 2)});
    hive.setValue(key, RegistryHive::text("empty", ""));
    saveMachineHive(hive);

    struct Case {
        const char* name;
        std::string expected;
    } cases[] = {
        {"sz", "abc"},         {"SZ", "abc"}, // names ignore case
        {"", "the default"},   {"multi", std::string("a\0b\0", 4)},
        {"max", "4294967295"}, {"zero", "0"},
        {"expand", ""},        {"none", ""},
        {"short", ""},         {"empty", ""},
        {"missing", ""},
    };
    // Failure has no signal of its own: a missing value, an unsupported type, a short DWORD and an
    // empty string all read as "". Multi text keeps the zero after each item, hence the explicit
    // length of 4 in its expected string.
    for (const Case& c : cases)
        EXPECT_EQ(readMachineText64(key, c.name), c.expected) << c.name;
    // Every view reads the one file.
    EXPECT_EQ(readMachineText(key, "sz", RegistryView::View32), "abc");
    EXPECT_EQ(readMachineText(key, "sz", RegistryView::View64), "abc");
    EXPECT_EQ(readMachineText64("Software\\Vantroke\\Missing", "sz"), "");

    // The listing leaves REG_NONE out wherever it stands, and keeps file order.
    RegistryHive user;
    user.setValue("K", RegistryValue{"first", RegistryType::None, ""});
    user.setValue("K", RegistryHive::text("a", "1"));
    user.setValue("K", RegistryValue{"middle", RegistryType::None, ""});
    user.setValue("K", RegistryHive::dword("b", 2));
    saveUserHive(user);
    EXPECT_EQ(listUserValueNames("K"), (std::vector<std::string>{"a", "b"}));
    EXPECT_EQ(readUserText("K", "b"), "2");
    EXPECT_TRUE(listUserValueNames("Missing").empty());
}

TEST_F(RegistryTest, TreesAndValuesAreDeletedWhereTheySit) {
    RegistryHive hive;
    hive.setValue("Software\\Vantroke\\Lustrane 7",
                  RegistryHive::text("ServerPath", "/usr/local/bin/lustrane7"));
    hive.setValue("Software\\Vantroke\\Lustrane 7\\Sub\\Deeper", RegistryHive::text("v", "1"));
    // Begins with the same text as the key to be deleted. It survives only if whole key names are
    // matched, not the start of a path.
    hive.setValue("Software\\Vantroke\\Lustrane 70", RegistryHive::text("v", "other product"));
    hive.setValue("Software\\Vantroke\\Other", RegistryHive::text("v", "2"));
    hive.setValue("Software\\Classes\\.jpg\\OpenWithProgIds", RegistryHive::text("A", ""));
    hive.setValue("Software\\Classes\\.jpg\\OpenWithProgIds", RegistryHive::text("B", ""));
    saveMachineHive(hive);

    // Direct subkeys only, each once: Sub\Deeper does not show up as a further entry.
    EXPECT_EQ(listMachineSubkeys64("Software\\Vantroke"),
              (std::vector<std::string>{"Lustrane 7", "Lustrane 70", "Other"}));
    // Takes the subkey and all keys below it, whatever the case of the name.
    deleteMachineTree("Software\\Vantroke", "lustrane 7");
    EXPECT_EQ(listMachineSubkeys32("Software\\Vantroke"), (std::vector<std::string>{"Lustrane 70", "Other"}));
    EXPECT_EQ(readMachineText64("Software\\Vantroke\\Lustrane 70", "v"), "other product");

    // An empty subkey name empties the key and keeps it.
    deleteMachineTree("Software\\Vantroke\\Other", "");
    EXPECT_TRUE(machineHive().keyExists("Software\\Vantroke\\Other"));
    EXPECT_EQ(readMachineText64("Software\\Vantroke\\Other", "v"), "");

    // A parent that does not exist: nothing happens, not even a new key.
    const std::string before = machineHive().serialize();
    deleteMachineTree("Software\\Nowhere", "x");
    deleteMachineValue("Software\\Nowhere", "x");
    EXPECT_EQ(machineHive().serialize(), before);

    // Value names ignore case here too: "a" removes A and leaves B.
    deleteMachineValue("Software\\Classes\\.jpg\\OpenWithProgIds", "a");
    EXPECT_EQ(listValueNames(RegistryRoot::LocalMachine, "Software\\Classes\\.jpg\\OpenWithProgIds"),
              std::vector<std::string>{"B"});
}

TEST_F(RegistryTest, PrefixMustBeARecordedAbsolutePath) {
    // SetUp records no prefix, so the first answer is empty. A relative path, or one with "." or
    // ".." steps, counts as no prefix either.
    EXPECT_EQ(programFiles64(), "");
    for (const char* bad : {"", "relative/prefix", "/usr/../etc", "/usr/./local"}) {
        recordPrefix(bad);
        EXPECT_EQ(programFiles64(), "") << bad;
    }
    // The hive file stays where SetUp placed it for /usr/local; only the recorded value changes.
    recordPrefix("/opt/lustrane");
    EXPECT_EQ(programFiles64(), "/opt/lustrane");
}

TEST_F(RegistryTest, ClassesRootReadsTheUsersClassesBeforeTheMachines) {
    RegistryHive machine;
    // This key is in both hives, so the order of lookup decides. Other is in the machine's hive
    // alone and shows the fallback.
    machine.setValue("Software\\Classes\\Viewer\\Shell\\Open\\Command", RegistryHive::text("", "machine"));
    machine.setValue("Software\\Classes\\Other", RegistryHive::text("", "machine only"));
    saveMachineHive(machine);
    RegistryHive user;
    user.setValue("Software\\Classes\\Viewer\\Shell\\Open\\Command", RegistryHive::text("", "user"));
    saveUserHive(user);
    EXPECT_EQ(readClassesText("Viewer\\Shell\\Open\\Command", ""), "user");
    EXPECT_EQ(readClassesText("Other", ""), "machine only");
}

TEST_F(RegistryTest, RewritingTheUsersHiveKeepsItsOwnerAndMode) {
    RegistryHive user;
    user.setValue("K", RegistryHive::text("a", "1"));
    user.setValue("K\\Sub", RegistryHive::text("b", "2"));
    saveUserHive(user);
    const fs::path file = real(uninstallEnvironment().userHive);
    // Only root can give the file away; anyone else keeps their own.
    const uid_t owner = ::geteuid() == 0 ? 4321 : ::geteuid();
    ASSERT_EQ(::chown(file.c_str(), owner, owner), 0);
    ASSERT_EQ(::chmod(file.c_str(), 0600), 0);
    // The deletion rewrites the hive, and a newly created file would get the caller's owner and
    // default mode. After an uninstall run by root, users could then be shut out of their own
    // hive.
    deleteUserTree("K", "Sub");
    struct stat info;
    ASSERT_EQ(::stat(file.c_str(), &info), 0);
    EXPECT_EQ(info.st_uid, owner);
    EXPECT_EQ(info.st_mode & 0777, 0600u);
    EXPECT_FALSE(userHive().keyExists("K\\Sub"));
    EXPECT_EQ(readUserText("K", "a"), "1");
}
