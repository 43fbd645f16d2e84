/*
 * Checks how presets of an older product version become current ones. The fixture derives two
 * folders from the test's user folder: old files are written under legacy, and converted ones are
 * looked for under target. One test calls importLegacyPresets directly and inspects the written
 * files, the report and the usage counter. Another goes through PreferencesDialog::doUpdate and
 * the stored flag that tells a first run from a repeated one. The last feeds raw bytes to the text
 * reader to pin down how encodings are told apart.
 */
#include "PrefsTestSupport.h"

#include "app/BaseGraphicsApplication.h"
#include "filter/Filter.h"
#include "filter/values/FourCC.h"
#include "filter/ParameterKeys.h"
#include "presets/PresetReader.h"
#include "ui/common/UsageMaps.h"
#include "ui/prefs/LegacyPresetImport.h"
#include "ui/prefs/PreferencesDialog.h"

#include <QSignalSpy>
#include <QTextCodec>

using namespace lustrane;
using namespace lustrane::test;

namespace {

// An integer parameter of Clouds, the effect the old presets below belong to.
constexpr std::int32_t kCoverage = fourCC("CLco");

class LegacyImportTest : public PrefsFixture {
protected:
    void SetUp() override {
        // The base set-up has to run first, because it fills userFolder, from which both paths
        // below are built.
        PrefsFixture::SetUp();
        // The old product's folder under the user folder (it differs from the roaming one).
        legacy = userFolder + "/Vantroke/Lustrane 6/Clouds/";
        target = userFolder + "/Vantroke/Lustrane 7/Lustrane/Clouds/";
        language = BaseGraphicsApplication::uiLanguage();
    }
    QByteArray preset(const QString& name, const QString& category, int seed) const {
        // The three-string arg call fills the first three markers in one pass, so a percent sign
        // inside a name is not taken for a marker. The later calls fill the lowest marker left,
        // first the key and then the value.
        return QString("<setting vtxml_version=\"1\"><lang locale=\"%1\" name=\"%2\" category=\"%3\"/>"
                       "<param keyid=\"%4\">%5</param></setting>")
            .arg(language, name, category)
            .arg(static_cast<quint32>(kCoverage))
            .arg(seed)
            .toUtf8();
    }
    int seedOf(const QString& path) const {
        ParameterMap map;
        bool changed = false;
        // -1 marks a file that is missing or cannot be read. The seeds used in these tests are all
        // positive, so the two cannot be confused.
        if (!readPresetFile(path, map, changed))
            return -1;
        return map.value(kCoverage).toInt();
    }
    QString legacy, target, language;
};

TEST_F(LegacyImportTest, ATableOfOldFilesConvertsAndTheReportNamesEach) {
    QByteArray bom("\xef\xbb\xbf");
    writeFile(legacy + "Good.f1s", preset("Good", "Warm", 1));
    // Three ways to fail: well-formed XML without a version or a lang entry, XML cut off inside a
    // tag, and no bytes at all.
    writeFile(legacy + "Bad.f1s", "<setting><param keyid=\"x\">1</param></setting>");
    writeFile(legacy + "Broken.f1s", "<setting><param");
    writeFile(legacy + "Empty.f1s", "");
    // The empty category gives a target without the "Warm - " kind of prefix, and the .v2 of the
    // file name appears neither in the target nor in the report.
    writeFile(legacy + "Bom.v2.f1s", bom + preset("Bom", "", 2));
    // Here the e with accent is one Latin-1 byte, which is not valid UTF-8. The target takes the
    // name from the lang entry, while the report lists the file as Old.
    writeFile(legacy + "Old.f1s", QByteArray("<setting vtxml_version=\"1\"><lang locale=\"") +
                                      language.toUtf8() + "\" name=\"Caf\xe9\" category=\"\"/></setting>");
    writeFile(legacy + "Same.f1s", preset("Good", "Warm", 9)); // the same target as Good, later by name
    writeFile(legacy + "notes.txt", "not a preset");
    writeFile(legacy + ".Hidden.f1s", preset("Hidden", "", 5));
    // One already converted before: passed over without a word.
    writeFile(target + "Upgraded__Taken.f1s", "keep");
    writeFile(legacy + "Taken.f1s", preset("Taken", "", 6));

    // Other tests in the same process may have raised this counter, so only the difference is
    // checked.
    const int countedBefore = uiUsageCounts().value("ImportedSettings");
    QString report;
    EXPECT_TRUE(importLegacyPresets(host->general, "Clouds", report));

    // Seed 1 and not 9 proves that Same.f1s did not overwrite the preset converted from Good.f1s.
    EXPECT_EQ(seedOf(target + "Warm - Upgraded__Good.f1s"), 1);
    EXPECT_EQ(seedOf(target + "Upgraded__Bom.f1s"), 2);
    EXPECT_TRUE(QFileInfo::exists(target + QString("Upgraded__Caf\u00e9.f1s")));
    EXPECT_FALSE(QFileInfo::exists(target + "Upgraded__Hidden.f1s"));
    EXPECT_EQ(readFile(target + "Upgraded__Taken.f1s"), "keep");

    const QString heading = "<p style=\"font-size : large;\">Results for folder \"Clouds\":</p>";
    EXPECT_EQ(report.count(heading), 2);
    const int failedAt = report.indexOf("The automated settings upgrader failed on the following settings:");
    const int upgradedAt = report.indexOf("The following settings were automatically upgraded:");
    ASSERT_GE(failedAt, 0);
    ASSERT_GT(upgradedAt, failedAt);
    // Cutting the report where the second list begins makes a name in the wrong list fail the
    // test.
    const QString failed = report.mid(failedAt, upgradedAt - failedAt);
    const QString upgraded = report.mid(upgradedAt);
    // The leading space and the closing tag pin the whole name, so part of a longer one does not
    // match.
    for (const char* name : {" Bad<br>", " Broken<br>", " Empty<br>"})
        EXPECT_TRUE(failed.contains(name)) << name;
    for (const char* name : {" Good<br>", " Bom<br>", " Old<br>"})
        EXPECT_TRUE(upgraded.contains(name)) << name;
    for (const char* name : {"Same", "Taken", "Hidden", "notes"})
        EXPECT_FALSE(report.contains(name)) << name;
    // Counted: every file reported (three failed, three written).
    EXPECT_EQ(uiUsageCounts().value("ImportedSettings") - countedBefore, 6);
}

TEST_F(LegacyImportTest, ItRunsOnceByItselfAndOnDemandAsOftenAsAsked) {
    writeFile(legacy + "Good.f1s", preset("Good", "", 1));
    PreferencesDialog dialog(host->general);
    QSignalSpy added(&dialog, &PreferencesDialog::newUserSettingsAdded);
    // The fixture emptied the store, so the flag is absent and reads as false, which makes the
    // next update a first run.
    ASSERT_FALSE(QSettings().value("FilterDialog/User Settings Imported").toBool());
    dialog.doUpdate();
    EXPECT_TRUE(QSettings().value("FilterDialog/User Settings Imported").toBool());
    EXPECT_EQ(added.count(), 1);
    ASSERT_EQ(questions.reports.size(), 1);
    EXPECT_TRUE(questions.reports[0].contains("The following settings were automatically upgraded:"));
    EXPECT_TRUE(QFileInfo::exists(target + "Upgraded__Good.f1s"));

    // On demand, with nothing new: every effect says so, nothing is announced.
    dialog.doUpdate();
    EXPECT_EQ(added.count(), 1);
    ASSERT_EQ(questions.reports.size(), 2);
    const QString& again = questions.reports[1];
    EXPECT_EQ(again.count("No new settings were found."), host->general->filter()->shortNames().size());
    EXPECT_TRUE(again.contains("Results for folder \"Clouds\""));

    // Nothing at all on a first run: no report window, but the run is remembered.
    QSettings().remove("FilterDialog/User Settings Imported");
    // With the old folder gone there is nothing to convert, and with the flag removed the update
    // counts as a first run again. The report count therefore stays at 2.
    QDir(userFolder + "/Vantroke/Lustrane 6").removeRecursively();
    dialog.doUpdate();
    EXPECT_EQ(questions.reports.size(), 2);
    EXPECT_TRUE(QSettings().value("FilterDialog/User Settings Imported").toBool());
}

TEST_F(LegacyImportTest, OldTextsAreReadInTheirEncoding) {
    // Byte order marks must not show up in the text. The literals are split after the marks
    // because the letters that follow are hex digits and would extend the escape. The UTF-16 case
    // passes its length, 6, since a QByteArray made from a plain pointer ends at the first zero
    // byte.
    struct Case {
        QByteArray bytes;
        QString text;
    } cases[] = {
        {"plain", "plain"},
        {"\xef\xbb\xbf"
         "caf\xc3\xa9",
         QString("caf\u00e9")},
        {"caf\xe9", QString("caf\u00e9")},
        {QByteArray("\xff\xfe"
                    "a\0b\0",
                    6),
         "ab"},
    };
    for (const Case& c : cases) {
        writeFile(root.path() + "/t.f1s", c.bytes);
        QString text;
        ASSERT_TRUE(readLegacyPresetText(root.path() + "/t.f1s", text));
        EXPECT_EQ(text, c.text) << c.bytes.toHex().toStdString();
    }
    QString text;
    EXPECT_FALSE(readLegacyPresetText(root.path() + "/missing.f1s", text));
}

} // namespace
