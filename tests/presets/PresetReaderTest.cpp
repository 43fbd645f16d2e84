/*
 * Tests reading preset XML into a parameter map, from text, from files and through the filter
 * service. Small helpers put a document together from a language entry and parameters, and
 * registerTestKeys gives the reader keys of known types. The tests check the return value and also
 * what a failed read leaves in the map, since that depends on the kind of failure. The last test
 * takes a preset file through a real service object, which must be destroyed by hand.
 */
#include "presets/PresetReader.h"
#include "PresetTestFolders.h"
#include "filter/GeneralFilter.h"
#include "filter/LustraneFilter.h"
#include "filter/ParameterKeys.h"
#include "filter/ParameterRegistry.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <sys/stat.h>

using namespace lustrane;

namespace {
constexpr std::int32_t kReaderInt = fourCC("PRin");
constexpr std::int32_t kDouble = fourCC("PRdo");
constexpr std::int32_t kReaderText = fourCC("PRtx");
constexpr std::int32_t kBool = fourCC("PRbo");
constexpr std::int32_t kMap = fourCC("PRmp");

// One key per value type, registered for the same effect code. The reader takes a value's type
// from here, since a param element carries only a keyid and text.
void registerTestKeys() {
    registerParameter(kReaderInt, QVariant::Int, 0, "i", fourCC("luPR"), true);
    registerParameter(kDouble, QVariant::Double, 0.0, "d", fourCC("luPR"), true);
    registerParameter(kReaderText, QVariant::String, QString(), "t", fourCC("luPR"), true);
    registerParameter(kBool, QVariant::Bool, false, "b", fourCC("luPR"), true);
    registerParameter(kMap, QVariant::Map, QVariantMap(), "m", fourCC("luPR"), true);
}

// The keyid is the key as an unsigned decimal number. The text goes in as it stands, so callers
// escape it themselves, as in "a &amp; b".
QString param(std::int32_t key, const QString& text) {
    return QStringLiteral("<param keyid=\"%1\">%2</param>").arg(static_cast<quint32>(key)).arg(text);
}

QString preset(const QString& body) {
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?><setting vtxml_version=\"1\">" + body + "</setting>";
}

const QString kEnglish = "<lang locale=\"en_US\" name=\"Granite\" category=\"Stone\" desc=\"Grey\"/>";
} // namespace

TEST(PresetReader, ReadsParametersByRegisteredType) {
    registerTestKeys();
    ParameterMap map = newParameterMap();
    // Put in beforehand to show that a successful read adds to the map and does not replace it.
    map.insert(fourCC("KEep"), 1);
    bool changed = false;
    const QString text =
        preset(kEnglish + param(kReaderInt, "12") + param(kDouble, "2.5") + param(kReaderText, "a &amp; b") +
               param(kBool, "true") + param(kMap, "x") + param(fourCC("UNkn"), "3"));
    ASSERT_TRUE(readPresetXml(text, map, changed));
    EXPECT_TRUE(changed);
    EXPECT_EQ(map.value(kReaderInt), QVariant(12));
    EXPECT_EQ(map.value(kDouble), QVariant(2.5));
    EXPECT_EQ(map.value(kReaderText), QVariant("a & b"));
    EXPECT_EQ(map.value(kBool), QVariant(true));
    // A map value and an unregistered key are both dropped, and neither makes the read fail.
    EXPECT_FALSE(map.contains(kMap));
    EXPECT_FALSE(map.contains(fourCC("UNkn")));
    EXPECT_EQ(map.value(fourCC("KEep")), QVariant(1));
    // The file says "en_US"; the reader stores the entry under "en-us", the form the other tests
    // look up.
    EXPECT_EQ(map.value(keys::LanguageNames).toMap().value("en-us"), QVariant("Granite"));
    EXPECT_EQ(map.value(keys::SettingName), QVariant("Granite"));
    EXPECT_EQ(map.value(keys::SettingCategory), QVariant("Stone"));
}

TEST(PresetReader, FailuresTable) {
    // The emptied column separates two kinds of failure. Broken XML, a bad keyid and empty text
    // clear the map, while another version or a missing language entry leaves earlier contents
    // alone. Chopping four characters cuts the closing tag down to "</sett".
    registerTestKeys();
    struct Case {
        const char* name;
        QString text;
        bool emptied;
    } cases[] = {
        {"malformed", preset(kEnglish + param(kReaderInt, "1")).chopped(4), true},
        {"keyid not a number", preset(kEnglish + "<param keyid=\"x\">1</param>"), true},
        {"other version", "<setting vtxml_version=\"2\">" + kEnglish + "</setting>", false},
        {"no language", preset(param(kReaderInt, "1")), false},
        {"empty", "", true},
    };
    for (const Case& c : cases) {
        ParameterMap map = newParameterMap();
        // Without an entry to begin with, an untouched map could not be told from an emptied one.
        map.insert(fourCC("KEep"), 1);
        bool changed = false;
        EXPECT_FALSE(readPresetXml(c.text, map, changed)) << c.name;
        EXPECT_EQ(map.isEmpty(), c.emptied) << c.name;
    }
}

TEST(PresetReader, FileReadAndMissingFile) {
    QTemporaryDir dir;
    ParameterMap map = newParameterMap();
    // Starts as true, so that finding false afterwards proves the reader sets it even when the
    // file is missing.
    bool changed = true;
    EXPECT_FALSE(readPresetFile(dir.path() + "/missing.f1s", map, changed));
    EXPECT_FALSE(changed);
    EXPECT_EQ(map, newParameterMap());

    QFile file(dir.path() + "/p.f1s");
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(preset(kEnglish + param(keys::RandomSeed, "5")).toUtf8());
    file.close();
    EXPECT_TRUE(readPresetFile(file.fileName(), map, changed));
    EXPECT_TRUE(changed);
}

// A FIFO named like a preset would block a plain open for ever.
TEST(PresetReader, AFifoIsNoPreset) {
    QTemporaryDir dir;
    const QString fifo = dir.path() + "/Granite.f1s";
    // Checked at once, because without the FIFO the read would fail merely for want of a file and
    // prove nothing.
    ASSERT_EQ(mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    ParameterMap map = newParameterMap();
    bool changed = true;
    EXPECT_FALSE(readPresetFile(fifo, map, changed));
    EXPECT_EQ(map, newParameterMap());
}

// Tens of thousands of language entries loaded in quadratic time; a preset
// holds far fewer, so past the cap it is refused, saying why.
TEST(PresetReader, LanguageAndParameterEntriesAreCapped) {
    registerTestKeys();
    // Every entry has its own locale, x-0, x-1 and so on, so 256 entries also give 256 names in
    // the map.
    auto languages = [](int n) {
        QString body;
        for (int i = 0; i < n; ++i)
            body += QStringLiteral("<lang locale=\"x-%1\" name=\"N%1\" category=\"C\" desc=\"D\"/>").arg(i);
        return body;
    };
    // The same key is repeated, so the cap must count elements and not distinct keys.
    auto params = [](int n) {
        QString body;
        for (int i = 0; i < n; ++i)
            body += param(kReaderInt, QString::number(i));
        return body;
    };
    // The first case sits exactly at the language cap and one below the parameter cap, and passes.
    // The other two go far beyond one cap each, so the error shows which one refused them.
    struct Case {
        QString body;
        bool ok;
        QString error;
    } cases[] = {
        {languages(256) + params(4095), true, QString()},
        {languages(16000), false, "more than 256 language entries"},
        {kEnglish + params(20000), false, "more than 4096 parameters"},
    };
    for (const Case& c : cases) {
        ParameterMap map = newParameterMap();
        bool changed = false;
        QString error;
        EXPECT_EQ(readPresetXml(preset(c.body), map, changed, &error), c.ok) << c.error.toStdString();
        EXPECT_EQ(error, c.error);
        if (c.ok)
            EXPECT_EQ(map.value(keys::LanguageNames).toMap().size(), 256);
        else
            EXPECT_EQ(map, ParameterMap()) << "nothing of a refused preset is kept";
    }
}

// The service object reading a real preset file through the installed reader.
TEST(PresetReader, ServiceLoadsAFactoryPresetByName) {
    const test::PresetTestFolders folders("presets-tests");
    const QString folder = folders.factoryFolder();
    ASSERT_TRUE(QDir().mkpath(folder));
    // The file name joins category and name with two underscores, which are the two strings that
    // loadSettingByName is given below.
    QFile file(folder + "/Stone__Granite.f1s");
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(preset(kEnglish + param(keys::FilterMode, QString::number(fourCC("lusW"))) +
                      param(keys::RandomSeed, "42"))
                   .toUtf8());
    // Closed before the service loads it, so that the whole text is on disk.
    file.close();

    IGeneralFilter* service = createGeneralFilter(nullptr, 0);
    ASSERT_TRUE(service);
    // The interface is enough for loading and for the title; currentParameters needs the class
    // behind it. This is a second pointer to the same object, so it ends with the service.
    auto* general = dynamic_cast<GeneralFilter*>(service);
    EXPECT_EQ(service->loadSettingByName(true, "Stone", "Granite"), 0);
    EXPECT_EQ(general->currentParameters().value(keys::RandomSeed), QVariant(42));
    EXPECT_EQ(general->currentParameters().value(keys::FilterMode), QVariant(fourCC("lusW")));
    EXPECT_EQ(service->title(), "Stone Wall - Stone, Granite");

    ParameterMap parsed = newParameterMap();
    // The service answers with a status number, -1 for XML that breaks off and 0 for success,
    // unlike the reader functions above, which return true when they succeed.
    EXPECT_EQ(service->parseSettingXml(parsed, "<setting"), -1);
    EXPECT_EQ(service->parseSettingXml(parsed, preset(kEnglish)), 0);
    destroyGeneralFilter(service);
}
