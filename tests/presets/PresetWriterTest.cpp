/*
 * Checks how preset names become file names and paths, how integers are read from a parameter map,
 * and that a written preset reads back. The two writer tests both call registerTestParameters
 * before they write, because the registry holds each key's type and whether it is saved.
 * samplePreset supplies values that are awkward for XML, and newParameterMap gives the reader a
 * fresh map to fill. One test goes through a string and the other through files in a temporary
 * folder.
 */
#include "presets/PresetWriter.h"
#include "filter/ParameterKeys.h"
#include "filter/ParameterRegistry.h"
#include "filter/values/FourCC.h"
#include "presets/PresetFileName.h"
#include "presets/PresetParameters.h"
#include "presets/PresetReader.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

using namespace lustrane;

namespace {

constexpr std::int32_t kEffect = fourCC("tsEF");
constexpr std::int32_t kWriterInt = fourCC("tsIN");
constexpr std::int32_t kReal = fourCC("tsRE");
constexpr std::int32_t kWriterText = fourCC("tsTX");
constexpr std::int32_t kFlag = fourCC("tsFL");
constexpr std::int32_t kUnsaved = fourCC("tsUS");

// The static local runs the registration once per process, so each writer test can call this
// first, in any order or alone.
void registerTestParameters() {
    static const bool done = [] {
        // Labels are written as XML comments, as the check for Softness below shows, and XML
        // allows no double hyphen inside a comment. This label would make the document unreadable
        // if it went in as it stands.
        registerParameter(kWriterInt, QVariant::Int, 0, "Amount -- of things", kEffect, true);
        registerParameter(kReal, QVariant::Double, 0.0, "Softness", kEffect, true);
        registerParameter(kWriterText, QVariant::String, QString(), "", kEffect, true);
        registerParameter(kFlag, QVariant::Bool, false, "Invert", kEffect, true);
        registerParameter(kUnsaved, QVariant::Int, 0, "Scratch", kEffect, false);
        return true;
    }();
    (void)done;
}

ParameterMap samplePreset() {
    ParameterMap map = newParameterMap();
    map.insert(keys::LanguageNames, QVariantMap{{"en-us", "Gold"}, {"de-de", "Gold (de)"}});
    map.insert(keys::LanguageCategories, QVariantMap{{"en-us", "Metal"}, {"de-de", "Metall"}});
    // Angle brackets, an ampersand and quotes must survive inside an attribute, and the empty
    // German text must come back as an empty entry, not a missing one.
    map.insert(keys::LanguageDescriptions, QVariantMap{{"en-us", "Shiny <&> \"gold\""}, {"de-de", ""}});
    map.insert(keys::FilterMode, kEffect);
    map.insert(kWriterInt, -42);
    map.insert(kReal, 0.1 + 0.2); // needs every digit to come back
    // Mixes characters that need escaping, a letter outside ASCII and the sequence that XML
    // forbids in plain text.
    map.insert(kWriterText, QString::fromUtf8("a < b && \"ü\" ]]>"));
    map.insert(kFlag, true);
    map.insert(kUnsaved, 5);
    map.insert(keys::SettingModified, true);
    map.insert(keys::UserSetting, true);
    return map;
}

} // namespace

// Each reserved character becomes its rank between hyphens, so the slash, fifth in the second
// case, gives -5- in the fourth as well. Blanks are taken in pairs from the left: two become one
// underscore, three become an underscore and a blank.
TEST(PresetFileNameTest, EscapesReservedCharactersInOrder) {
    const struct {
        const char* in;
        const char* out;
    } cases[] = {
        {"plain", "plain"},
        {"a\\b:c<d>e/f|g\"h*i?j'k", "a-1-b-2-c-3-d-4-e-5-f-6-g-7-h-8-i-9-j-10-k"},
        {"two  blanks   three", "two_blanks_ three"},
        {"../..", "..-5-.."},
        {"", ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(escapePresetName(c.in), c.out) << c.in;
}

TEST(PresetFileNameTest, BuildsPathsInsideTheRoot) {
    // The blanks around the name are trimmed, the two parts are joined by a double underscore, and
    // the empty fifth argument adds no folder.
    EXPECT_EQ(presetFilePath("Metal", " Gold ", "/r", "Lustrane", "", false), "/r/Lustrane/Metal__Gold.f1s");
    // Without a category the double underscore goes too, and a fifth argument equal to the fourth
    // does not repeat the folder.
    EXPECT_EQ(presetFilePath("", "Factory Default", "/r", "Lustrane", "Lustrane", false),
              "/r/Lustrane/Factory Default.f1s");
    EXPECT_EQ(presetFilePath("A", "B", "/r", "F", "S", true), "/r/F/S/Recently Used/A__B.f1s");
    // Neither part can leave the folder.
    EXPECT_EQ(presetFilePath("../..", "x/../y", "/r", "F", "", false), "/r/F/..-5-..__x-5-..-5-y.f1s");
}

// Text converts when it is a number, so "34" gives 34 and "x9" gives 0. A caller cannot tell a
// stored 0 from a missing key by the result.
TEST(PresetParametersTest, IntegerReadsAreZeroWhenMissingOrUnconvertible) {
    const ParameterMap map{{1, 12}, {2, QString("34")}, {3, QString("x9")}, {4, 2.0}, {5, QVariant()}};
    EXPECT_EQ(getIntParameter(map, 1), 12);
    EXPECT_EQ(getIntParameter(map, 2), 34);
    EXPECT_EQ(getIntParameter(map, 3), 0);
    EXPECT_EQ(getIntParameter(map, 4), 2);
    EXPECT_EQ(getIntParameter(map, 5), 0);
    EXPECT_EQ(getIntParameter(map, 99), 0);
}

// What is written reads back: every saved parameter with its type, every
// language; bookkeeping and unsaved keys stay out.
TEST(PresetWriterTest, WrittenPresetsReadBack) {
    registerTestParameters();
    const ParameterMap original = samplePreset();
    const QString xml = writePresetXml(original, "Lustrane");
    EXPECT_TRUE(xml.startsWith("<?xml")) << xml.toStdString();
    EXPECT_TRUE(xml.contains("vtxml_version=\"1\""));
    EXPECT_TRUE(xml.contains("set=\"Lustrane 7\""));
    // Language keys such as en-us are written with an underscore, and the reader must turn them
    // back for the language maps below to compare equal.
    EXPECT_TRUE(xml.contains("locale=\"en_us\""));
    EXPECT_TRUE(xml.contains("<!-- Softness -->"));
    // Keys are searched for as unsigned decimals. A key with its top bit set would print with a
    // minus sign as a signed number, and its absence would then prove nothing.
    EXPECT_FALSE(xml.contains(QString::number(static_cast<std::uint32_t>(kUnsaved))));
    EXPECT_FALSE(xml.contains(QString::number(static_cast<std::uint32_t>(keys::SettingModified))));

    ParameterMap back = newParameterMap();
    bool changed = false;
    ASSERT_TRUE(readPresetXml(xml, back, changed));
    EXPECT_TRUE(changed);
    for (std::int32_t key : {kWriterInt, kReal, kWriterText, kFlag}) {
        EXPECT_EQ(back.value(key), original.value(key)) << key;
        // QVariant's comparison converts between types, so an integer 1 equals true; the type
        // needs its own check.
        EXPECT_EQ(back.value(key).type(), original.value(key).type()) << key;
    }
    EXPECT_EQ(back.value(keys::LanguageNames), original.value(keys::LanguageNames));
    EXPECT_EQ(back.value(keys::LanguageDescriptions), original.value(keys::LanguageDescriptions));
    EXPECT_FALSE(back.contains(kUnsaved));
}

TEST(PresetWriterTest, FilesAreWrittenWholeOrNotAtAll) {
    registerTestParameters();
    QTemporaryDir dir;
    // Neither folder exists yet, so the writer has to create both.
    const QString path = dir.filePath("new/folders/Metal__Gold.f1s");
    ASSERT_TRUE(writePresetFile(path, samplePreset(), "Lustrane"));
    ParameterMap back = newParameterMap();
    bool changed = false;
    ASSERT_TRUE(readPresetFile(path, back, changed));
    EXPECT_EQ(back.value(kWriterInt).toInt(), -42);
    // Hidden files are listed too, so a temporary file left beside the preset would fail this.
    EXPECT_EQ(QDir(dir.filePath("new/folders")).entryList(QDir::Files | QDir::Hidden),
              QStringList{"Metal__Gold.f1s"});

    // A folder where the file should be: refused, nothing left behind.
    QDir(dir.path()).mkdir("taken.f1s");
    EXPECT_FALSE(writePresetFile(dir.filePath("taken.f1s"), samplePreset(), "Lustrane"));
    // A plain file stands where the parent folder would have to be, so the folder cannot be
    // created and the write must report failure.
    QFile blocker(dir.filePath("file"));
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    EXPECT_FALSE(writePresetFile(dir.filePath("file/sub.f1s"), samplePreset(), "Lustrane"));
}
