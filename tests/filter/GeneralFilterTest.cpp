/*
 * Drives the filter service against a fake host: creation, loading settings from a complete map or
 * from a preset reference, saving, XML parsing and the settings folders. The fixture points the
 * environment's folders into a temporary directory and installs fake preset readers, so a
 * reference travels from loadSetting through file-name escaping to readStreamPreset, which fills
 * the map from a QDataStream file. The readers and the tests share requestedPaths and
 * xmlReaderAnswer; SetUp clears only the first, so a test that changes the second has to restore
 * it. Folders and readers have to be in place before a setting is loaded.
 */
#include "TestSupport.h"

#include "filter/values/ColorConversion.h"
#include "filter/GeneralFilter.h"
#include "filter/LustraneFilter.h"
#include "filter/ParameterKeys.h"
#include "filter/ParameterRegistry.h"
#include "filter/PresetReaders.h"
#include "filter/SettingsFolders.h"

#include <QDataStream>
#include <QDir>
#include <QFile>

#include <gtest/gtest.h>

using namespace lustrane;
using namespace lustrane::test;

namespace {
// Presets in these tests are parameter maps written with QDataStream; the
// reader records every path it was asked for.
QStringList requestedPaths;
// What readFakeXml returns. It outlives a single test and SetUp leaves it alone, so a test that
// sets it to false sets it back to true before it ends.
bool xmlReaderAnswer = true;

// Merges the file into map: keys already there but absent from the file survive, equal keys are
// overwritten. The path is recorded before the open, so requestedPaths also shows attempts on
// files that do not exist. changed is true only if the file held at least one entry.
bool readStreamPreset(const QString& path, ParameterMap& map, bool& changed) {
    requestedPaths << path;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return false;
    QDataStream in(&file);
    ParameterMap preset;
    in >> preset;
    for (auto it = preset.constBegin(); it != preset.constEnd(); ++it)
        map.insert(it.key(), it.value());
    changed = !preset.isEmpty();
    return true;
}

bool readFakeXml(const QString&, ParameterMap&, bool&) {
    return xmlReaderAnswer;
}

// QFile::open does not create directories, so the parent folders are made first. ASSERT_TRUE needs
// a function returning void and leaves only this function when it fails; the calling test then
// runs on without the file.
void writePreset(const QString& path, const ParameterMap& map) {
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    QDataStream out(&file);
    out << map;
}

class GeneralFilterTest : public ::testing::Test {
protected:
    // The temporary folders and the readers are set before the service is created, so creation
    // already sees them. Only the factory root is made here. The user root is left out, so its
    // existence in the SettingsFolders test shows that the code under test created it.
    void SetUp() override {
        ASSERT_TRUE(m_dir.isValid());
        m_env.environment.common = m_dir.path() + "/common";
        m_env.environment.user = m_dir.path() + "/user";
        m_env.environment.roaming = m_env.environment.user;
        QDir().mkpath(factoryRoot());
        setPresetReaders(&readStreamPreset, &readFakeXml);
        requestedPaths.clear();
        m_interface = createGeneralFilter(&m_host, 0);
        ASSERT_TRUE(m_interface);
        m_service = dynamic_cast<GeneralFilter*>(m_interface);
        ASSERT_TRUE(m_service);
    }
    // gtest calls this even when an ASSERT in SetUp failed, so m_interface may still be null;
    // destroyGeneralFilter has to accept that. The readers are reset afterwards because they are
    // set process-wide and would otherwise carry over into later tests.
    void TearDown() override {
        destroyGeneralFilter(m_interface);
        setPresetReaders(nullptr, nullptr);
    }

    QString factoryRoot() const { return m_dir.path() + "/common/Vantroke/Lustrane 7"; }
    QString userRoot() const { return m_dir.path() + "/user/Vantroke/Lustrane 7"; }
    // The cast is unchecked. It relies on the 0 passed to createGeneralFilter in SetUp, which
    // yields a service whose filter is a LustraneFilter.
    LustraneFilter& umbrella() const { return static_cast<LustraneFilter&>(*m_service->filter()); }

    // A map with just these four entries is taken as a reference, and loadSetting goes to the
    // preset file for the values. Adding SettingModified and RandomSeed, as the complete-setting
    // test does, is enough for the map to be applied as it stands with no file read.
    static ParameterMap reference(const QString& category, const QString& name, bool user) {
        ParameterMap map;
        map.insert(keys::FilterMode, fourCC("lurU"));
        map.insert(keys::SettingCategory, category);
        map.insert(keys::SettingName, name);
        map.insert(keys::UserSetting, user);
        return map;
    }

    QTemporaryDir m_dir;
    ScopedEnvironment m_env;
    // The service keeps this object's address, as hostAdapter() shows. TearDown runs before the
    // fixture's members are destroyed, so the host outlives the service.
    FakeHost m_host;
    // m_interface and m_service are one object seen through two types. It is released once,
    // through the interface pointer.
    IGeneralFilter* m_interface = nullptr;
    GeneralFilter* m_service = nullptr;
};
} // namespace

TEST_F(GeneralFilterTest, CreationMakesTheCurrentServiceWithDefaults) {
    EXPECT_EQ(currentGeneralFilter(), m_service);
    EXPECT_EQ(m_service->hostAdapter(), &m_host);
    EXPECT_EQ(qobject_cast<IGeneralFilter*>(m_service), m_interface);
    const auto& definitions = ParameterRegistry::instance().definitions();
    EXPECT_EQ(m_service->currentParameters().size(), definitions.size());
    EXPECT_EQ(m_service->currentParameters().value(keys::FilterMode), QVariant(codes::BrickWall));
    EXPECT_EQ(m_interface->title(), "Brick Wall -  Factory Default");
    EXPECT_EQ(m_interface->newLayerName(), "Lustrane");
    EXPECT_EQ(m_interface->pluginIdentifier(), "Vantroke Lustrane 7");
    EXPECT_TRUE(m_interface->supportsCMYK());
    EXPECT_FALSE(m_interface->requiresShape());
    EXPECT_EQ(m_interface->outputLayerMode(), 4);
    EXPECT_EQ(m_interface->reservedForward4(), 1);
    EXPECT_EQ(m_service->outputSize(), QSize(640, 480));
    // The size follows the host's bounds on each call and is not fixed at creation: 130 - 100
    // gives the width 30, 90 - 50 the height 40.
    m_host.bounds = Rect(100, 50, 130, 90);
    EXPECT_EQ(m_service->outputSize(), QSize(30, 40));

    // An argument of 1 yields no service, and the attempt also clears the current one, although
    // the fixture's object still exists. TearDown can still destroy that object because it uses
    // its own pointer.
    IGeneralFilter* other = createGeneralFilter(&m_host, 1);
    EXPECT_EQ(other, nullptr);
    EXPECT_EQ(currentGeneralFilter(), nullptr);
    destroyGeneralFilter(nullptr);
}

TEST_F(GeneralFilterTest, ColourConversionGoesToTheHost) {
    std::uint16_t components[4] = {10, 20, 30, 0};
    // Source and destination are the same array, so the result has to be written back in place.
    convertColor(0, components, 2, components);
    EXPECT_EQ(m_host.conversions, 1);
    EXPECT_EQ(components[0], 245);
    // With equal first and third arguments nothing needs converting, so the host's count stays at
    // 1.
    convertColor(2, components, 2, components);
    EXPECT_EQ(m_host.conversions, 1);
}

TEST_F(GeneralFilterTest, CompleteSettingIsAppliedAndTheFilterTold) {
    // The trailing underscore keeps the name clear of Qt's signals macro. The lambda is connected
    // without a context object, so it runs directly inside the emit and the count is up to date as
    // soon as loadSetting returns.
    int signals_ = 0;
    QObject::connect(m_service, &GeneralFilter::newSettingLoaded, [&] { ++signals_; });
    ParameterMap setting = reference("Sky", "Blue", true);
    setting.insert(keys::SettingModified, true);
    setting.insert(keys::RandomSeed, 77);
    EXPECT_EQ(m_interface->loadSetting(setting), 0);
    EXPECT_EQ(signals_, 1);
    // No path was requested, which shows that the values came from the map itself and not from a
    // preset file.
    EXPECT_TRUE(requestedPaths.isEmpty());
    const std::int32_t rust = fourCC("lurU");
    EXPECT_EQ(m_service->currentParameters().value(keys::RandomSeed), QVariant(77));
    EXPECT_EQ(umbrella().settingName(rust), "Blue");
    EXPECT_EQ(umbrella().category(rust), "Sky");
    EXPECT_TRUE(umbrella().isModified(rust));
    EXPECT_TRUE(umbrella().isUserSetting(rust));
    EXPECT_EQ(m_interface->title(), "Rust - Sky, Blue (modified)");
}

TEST_F(GeneralFilterTest, ReferenceLoadsThePresetFile) {
    ParameterMap preset;
    preset.insert(keys::FilterMode, fourCC("lurU"));
    preset.insert(keys::SettingName, QString("Old Iron"));
    // The opposite of the flag in the reference used below, so the later check can tell which of
    // the two was kept.
    preset.insert(keys::UserSetting, false);
    preset.insert(keys::RandomSeed, 5);
    writePreset(userRoot() + "/Lustrane/Metal__Old Iron.f1s", preset);

    int signals_ = 0;
    QObject::connect(m_service, &GeneralFilter::newSettingLoaded, [&] { ++signals_; });
    EXPECT_EQ(m_interface->loadSetting(reference("Metal", "Old Iron", true)), 0);
    ASSERT_EQ(requestedPaths.size(), 1);
    EXPECT_EQ(requestedPaths[0], userRoot() + "/Lustrane/Metal__Old Iron.f1s");
    EXPECT_EQ(signals_, 1);
    EXPECT_EQ(m_service->currentParameters().value(keys::RandomSeed), QVariant(5));
    // The reference's user flag wins over the file's.
    EXPECT_EQ(m_service->currentParameters().value(keys::UserSetting), QVariant(true));
    EXPECT_TRUE(umbrella().isUserSetting(fourCC("lurU")));
}

TEST_F(GeneralFilterTest, MissingPresetFailsAndChangesNothing) {
    int signals_ = 0;
    QObject::connect(m_service, &GeneralFilter::newSettingLoaded, [&] { ++signals_; });
    // A copy taken before the failing load. Comparing whole maps catches a partial update, such as
    // the reference's name being stored although its file was missing.
    const ParameterMap before = m_service->currentParameters();
    EXPECT_EQ(m_interface->loadSetting(reference("Metal", "Nothing", false)), -1);
    EXPECT_EQ(signals_, 0);
    EXPECT_EQ(m_service->currentParameters(), before);
    // The first argument selects the factory folder when true and the user folder when false, the
    // reverse sense of the user flag in reference().
    EXPECT_EQ(m_interface->loadSettingByName(false, "Metal", "Nothing"), -1);
    EXPECT_EQ(m_interface->loadSettingByName(true, "Metal", "Nothing"), -1);
}

TEST_F(GeneralFilterTest, PresetReferencesNeverLeaveTheSettingsFolder) {
    // A file where the unescaped name would point, outside the settings folder.
    ParameterMap evil;
    evil.insert(keys::RandomSeed, 666);
    // Category "" with name "../../evil", appended unescaped to userRoot() + "/Lustrane/", would
    // climb two levels and hit exactly this file. Loading it would put 666 into RandomSeed, which
    // the final map comparison would reveal.
    writePreset(m_dir.path() + "/user/Vantroke/evil.f1s", evil);
    writePreset(m_dir.path() + "/x__evil.f1s", evil);

    const ParameterMap before = m_service->currentParameters();
    struct Case {
        QString category, name;
    } cases[] = {{"../..", "evil"}, {"", "../../evil"}, {"/", "../../../x__evil"}, {"..\\..", "evil"}};
    for (const Case& c : cases) {
        requestedPaths.clear();
        EXPECT_EQ(m_interface->loadSetting(reference(c.category, c.name, true)), -1);
        EXPECT_EQ(m_interface->loadSettingByName(false, c.category, c.name), -1);
        // Two paths, one for each of the two calls, mean that the names did reach the reader. The
        // loads fail because the escaped file does not exist, not because the names were refused
        // earlier.
        ASSERT_EQ(requestedPaths.size(), 2);
        for (const QString& path : requestedPaths) {
            EXPECT_TRUE(path.startsWith(userRoot() + "/Lustrane/")) << qPrintable(path);
            // 10 is the length of "/Lustrane/", so mid() leaves only the file name. A slash in it
            // would mean a further folder level.
            EXPECT_FALSE(path.mid(userRoot().size() + 10).contains('/')) << qPrintable(path);
        }
    }
    EXPECT_EQ(m_service->currentParameters(), before);
}

TEST_F(GeneralFilterTest, ReferenceUsesTheEscapedFileName) {
    ParameterMap preset;
    preset.insert(keys::RandomSeed, 3);
    // "?" is escaped to "-9-", and an empty category leaves out the "__" separator too.
    writePreset(factoryRoot() + "/Lustrane/Why-9-.f1s", preset);
    EXPECT_EQ(m_interface->loadSetting(reference("", "Why?", false)), 0);
    EXPECT_EQ(requestedPaths.last(), factoryRoot() + "/Lustrane/Why-9-.f1s");
    EXPECT_EQ(m_interface->loadSettingByName(true, "", "Why?"), 0);
    EXPECT_EQ(m_service->currentParameters().value(keys::RandomSeed), QVariant(3));
}

TEST_F(GeneralFilterTest, MapValuedTextIsSplitIntoTriples) {
    ParameterMap setting;
    // The text reads as name, type and value, separated by " -=- ". "a", "int", "5" gives an
    // integer 5 and "b", "QString", "x" gives a string; the trailing "c", "int" lacks a value and
    // is dropped, which leaves two entries. A value that is already a map, as in the next line,
    // passes through unchanged.
    setting.insert(keys::LanguageNames, QString("a -=- int -=- 5 -=- b -=- QString -=- x -=- c -=- int"));
    setting.insert(keys::LanguageDescriptions, QVariantMap{{"en-us", "kept"}});
    setting.insert(fourCC("ABcd"), 1);
    setting.insert(fourCC("ABce"), 2);
    EXPECT_EQ(m_interface->loadSetting(setting), 0);
    const QVariantMap names = m_service->currentParameters().value(keys::LanguageNames).toMap();
    ASSERT_EQ(names.size(), 2);
    EXPECT_EQ(names.value("a"), QVariant(5));
    EXPECT_EQ(names.value("a").type(), QVariant::Int);
    EXPECT_EQ(names.value("b"), QVariant("x"));
    EXPECT_EQ(m_service->currentParameters().value(keys::LanguageDescriptions).toMap(),
              (QVariantMap{{"en-us", "kept"}}));
}

// A setting without FilterMode leaves the current effect code in place, and its name still reaches
// the current parameters. The filter is told under code zero rather than lufI, so the map that
// lufI itself holds keeps "Factory Default".
TEST_F(GeneralFilterTest, SettingWithoutEffectUsesCodeZero) {
    m_service->currentParameters().insert(keys::FilterMode, fourCC("lufI"));
    ParameterMap setting;
    setting.insert(keys::SettingName, QString("n"));
    setting.insert(keys::SettingCategory, QString("c"));
    setting.insert(keys::RandomSeed, 1);
    setting.insert(fourCC("ABcd"), 1);
    setting.insert(fourCC("ABce"), 2);
    EXPECT_EQ(m_interface->loadSetting(setting), 0);
    EXPECT_EQ(m_service->currentParameters().value(keys::FilterMode), QVariant(fourCC("lufI")));
    EXPECT_EQ(m_service->currentParameters().value(keys::SettingName), QVariant("n"));
    EXPECT_EQ(umbrella().settingName(fourCC("lufI")), "Factory Default");
}

TEST_F(GeneralFilterTest, SavableParametersKeepWhatPresetsStore) {
    ParameterMap& current = m_service->currentParameters();
    current.insert(fourCC("QQqq"), 1); // owned by nobody
    ParameterMap saved = m_interface->savableParameters();
    const std::int32_t brick = codes::BrickWall;
    for (auto it = saved.constBegin(); it != saved.constEnd(); ++it)
        EXPECT_TRUE(isSavedParameter(it.key(), brick)) << it.key();
    EXPECT_TRUE(saved.contains(keys::FilterMode));
    EXPECT_TRUE(saved.contains(ownKeyOf(brick)));
    EXPECT_FALSE(saved.contains(ownKeyOf(fourCC("luwO"))));
    EXPECT_FALSE(saved.contains(keys::SettingName));
    EXPECT_FALSE(saved.contains(keys::LanguageNames));
    // RandomSeed carries no not-saved marker but belongs to the common owner 0, so it is not saved
    // for a particular effect.
    EXPECT_FALSE(saved.contains(keys::RandomSeed));

    // Without FilterMode there is no effect to match owners against. Keys of other effects,
    // unowned keys and RandomSeed are then kept, while SettingName and CreateNewLayer, which carry
    // the not-saved marker, still drop out.
    current.remove(keys::FilterMode);
    saved = m_interface->savableParameters();
    EXPECT_TRUE(saved.contains(fourCC("QQqq")));
    EXPECT_TRUE(saved.contains(keys::RandomSeed));
    EXPECT_TRUE(saved.contains(ownKeyOf(fourCC("luwO"))));
    EXPECT_FALSE(saved.contains(keys::SettingName));
    EXPECT_FALSE(saved.contains(keys::CreateNewLayer));
}

// readFakeXml ignores the text, so the two XML strings make no difference. The test covers only
// how the reader's true or false becomes 0 or -1.
TEST_F(GeneralFilterTest, ParseSettingXmlReportsAFailedRead) {
    ParameterMap map;
    xmlReaderAnswer = true;
    EXPECT_EQ(m_interface->parseSettingXml(map, "<setting/>"), 0);
    xmlReaderAnswer = false;
    EXPECT_EQ(m_interface->parseSettingXml(map, "<broken"), -1);
    xmlReaderAnswer = true;
}

TEST_F(GeneralFilterTest, SettingsFolders) {
    EXPECT_EQ(m_interface->factorySettingsFolder(), factoryRoot());
    EXPECT_EQ(m_interface->userSettingsFolder(), userRoot());
    EXPECT_TRUE(QDir(userRoot()).exists());

    // The environment is read again on each call, so this change takes effect at once. A factory
    // root that does not exist gives an empty path and is not created, unlike the user folder.
    m_env.environment.common = m_dir.path() + "/nowhere";
    EXPECT_EQ(m_interface->factorySettingsFolder(), "");
    EXPECT_EQ(m_interface->loadSettingByName(true, "", "Factory Default"), -1);
    EXPECT_FALSE(QDir(m_dir.path() + "/nowhere").exists());

    // An empty root creates nothing (not under the file-system root or the working folder).
    EXPECT_EQ(settingsFolderUnder(""), "");
    EXPECT_EQ(settingsFolderUnder(m_dir.path() + "/other"), m_dir.path() + "/other/Vantroke/Lustrane 7");
}

TEST(EscapePresetFileName, Cases) {
    struct Case {
        const char* category;
        const char* name;
        const char* expected;
    } cases[] = {
        {"", "  My  Preset? ", "My_Preset-9-.f1s"},
        {"Metal", "A/B", "Metal__A-5-B.f1s"},
        {" Cat ", " x ", " Cat __x.f1s"},
        {"a\\b:c", "<d>|\"e\"*'", "a-1-b-2-c__-3-d-4--6--7-e-7--8--10-.f1s"},
        {"..", "..", "..__...f1s"},
        {"", "", ".f1s"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(escapePresetFileName(c.category, c.name), c.expected) << c.name;
}
