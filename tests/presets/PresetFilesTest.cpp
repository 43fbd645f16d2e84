/*
 * Tests the operations on preset files: deciding whether a path lies inside a folder, importing,
 * exporting, deleting, updating and recording recent use. The fixture gives each test an empty
 * user folder and an outside folder, both in one temporary directory. The tests write real
 * presets, call one operation and then look at its report, at the file names left in the folder
 * and at what the files hold. Clashes go through a callback whose ClashAnswer decides the outcome.
 * Several tests build on the files left by their earlier steps, so those steps cannot be reordered
 * freely.
 */
#include "presets/PresetFiles.h"
#include "filter/ParameterKeys.h"
#include "filter/ParameterRegistry.h"
#include "filter/values/FourCC.h"
#include "presets/PresetCatalog.h"
#include "presets/PresetReader.h"
#include "presets/PresetWriter.h"

#include <gtest/gtest.h>

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

using namespace lustrane;

namespace {

// The preset reader keeps only registered keys.
void filesRegisterEffectCode() {
    for (const std::int32_t code : {fourCC("luwO"), fourCC("lubW")})
        registerParameter(keys::FilterMode, QVariant::Int, 0, QStringLiteral("Filter Mode"), code, true);
}

const QString kFilesLanguage = QStringLiteral("en-us");

QString filesWritePreset(const QString& folder, const QString& category, const QString& name,
                         const QString& description = QString()) {
    ParameterMap map;
    map.insert(keys::LanguageNames, QVariantMap{{kFilesLanguage, name}});
    map.insert(keys::LanguageCategories, QVariantMap{{kFilesLanguage, category}});
    map.insert(keys::LanguageDescriptions, QVariantMap{{kFilesLanguage, description}});
    map.insert(keys::FilterMode, fourCC("luwO"));
    const QString path = folder + "/" + category + "__" + name + ".f1s";
    // EXPECT and not ASSERT, because ASSERT needs a function returning void. The path is returned
    // even if writing failed.
    EXPECT_TRUE(writePresetFile(path, map, "Lustrane"));
    return path;
}

QByteArray filesBytesOf(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
}

// Lists files directly in the folder, without those in subfolders such as Recently Used. A space
// sorts before a dot, so "Wood__Oak (2).f1s" stands ahead of "Wood__Oak.f1s" in the expected
// lists.
QStringList fileNames(const QString& folder) {
    return QDir(folder).entryList(QDir::Files, QDir::Name);
}

class PresetFilesTest : public ::testing::Test {
protected:
    QTemporaryDir dir;
    QString user() const { return dir.path() + "/user"; }
    QString outside() const { return dir.path() + "/outside"; }
    void SetUp() override {
        filesRegisterEffectCode();
        // Both folders must exist up front: isInsideFolder answers false for a missing folder, and
        // QFile does not create one when a test writes a file directly.
        QDir().mkpath(user());
        QDir().mkpath(outside());
    }
};

} // namespace

TEST_F(PresetFilesTest, OnlyPathsInsideTheFolderCount) {
    const QString inner = filesWritePreset(user(), "Wood", "Oak");
    filesWritePreset(user() + "/Recently Used", "Wood", "Ash");
    const QString foreign = filesWritePreset(outside(), "Wood", "Elm");
    // The name starts with the user folder's whole path, so comparing plain text prefixes would
    // wrongly count user2 as inside.
    QDir().mkpath(dir.path() + "/user2");
    // The link itself sits in the user folder but leads to a file outside, so it must be judged by
    // its target.
    ASSERT_TRUE(QFile::link(foreign, user() + "/link.f1s"));
    // A file need not exist to count as inside, but its parent folder must: "not yet written.f1s"
    // passes and "missing folder/x.f1s" does not. The folder does not count as being inside
    // itself.
    const struct {
        QString path;
        bool inside;
    } cases[] = {
        {inner, true},
        {user() + "/Recently Used/Wood__Ash.f1s", true},
        {user() + "/not yet written.f1s", true},
        {user() + "/../outside/Wood__Elm.f1s", false},
        {foreign, false},
        {user() + "/link.f1s", false}, // a link out of the folder
        {dir.path() + "/user2/x.f1s", false},
        {user(), false},
        {user() + "/missing folder/x.f1s", false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(isInsideFolder(c.path, user()), c.inside) << c.path.toStdString();
    // With no folder to resolve, nothing is inside it, not even an existing preset.
    EXPECT_FALSE(isInsideFolder(inner, dir.path() + "/no such folder"));
}

TEST_F(PresetFilesTest, ImportWritesValidPresetsAndNamesInvalidOnes) {
    const QString good = filesWritePreset(outside(), "Wood", "Oak", "from outside");
    const QString bad = outside() + "/Broken.f1s";
    QFile f(bad);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("<setting vtxml_version=\"1\"><langu");
    // Closing flushes the broken text to disk before the import reads it.
    f.close();

    // No callback is needed, as the user folder is still empty and nothing can clash.
    const PresetFileReport report =
        importPresetFiles({good, bad, outside() + "/missing.f1s"}, user(), kFilesLanguage, nullptr);
    EXPECT_EQ(report.written, QStringList{user() + "/Wood__Oak.f1s"});
    // A file that cannot be read is reported like a malformed one, and the good file is imported
    // all the same.
    EXPECT_EQ(report.invalid, (QStringList{bad, outside() + "/missing.f1s"}));
    EXPECT_EQ(fileNames(user()), QStringList{"Wood__Oak.f1s"});
    PresetProperties p;
    ASSERT_TRUE(readPresetProperties(user() + "/Wood__Oak.f1s", kFilesLanguage, p));
    // The description tells that the contents came across, not just the file name.
    EXPECT_EQ(p.description, "from outside");
}

TEST_F(PresetFilesTest, ImportClashAsksAndKeepsBothUnderNumberedNames) {
    const QString mine = filesWritePreset(user(), "Wood", "Oak", "mine");
    const QString theirs = filesWritePreset(outside(), "Wood", "Oak", "theirs");

    // The cases share one folder and build on each other: the first KeepBoth adds (2), the second
    // finds that taken and adds (3). Replace comes last because it overwrites the "mine" that the
    // other cases expect to find.
    const struct {
        ClashAnswer answer;
        QStringList files;
        const char* description; // of Wood__Oak.f1s afterwards
    } cases[] = {
        {ClashAnswer::Skip, {"Wood__Oak.f1s"}, "mine"},
        {ClashAnswer::KeepBoth, {"Wood__Oak (2).f1s", "Wood__Oak.f1s"}, "mine"},
        {ClashAnswer::KeepBoth, {"Wood__Oak (2).f1s", "Wood__Oak (3).f1s", "Wood__Oak.f1s"}, "mine"},
        {ClashAnswer::Replace, {"Wood__Oak (2).f1s", "Wood__Oak (3).f1s", "Wood__Oak.f1s"}, "theirs"},
    };
    for (const auto& c : cases) {
        int asked = 0;
        const PresetFileReport report =
            importPresetFiles({theirs}, user(), kFilesLanguage, [&](const QString& existing) {
                ++asked;
                // The callback is given the path of the file already in the user folder, not that
                // of the one being imported.
                EXPECT_EQ(existing, mine);
                return c.answer;
            });
        // One question per imported file, even in the second KeepBoth case, where the name with
        // (2) is taken as well.
        EXPECT_EQ(asked, 1);
        EXPECT_EQ(fileNames(user()), c.files);
        PresetProperties p;
        ASSERT_TRUE(readPresetProperties(mine, kFilesLanguage, p));
        EXPECT_EQ(p.description, c.description);
    }
    PresetProperties copy;
    ASSERT_TRUE(readPresetProperties(user() + "/Wood__Oak (3).f1s", kFilesLanguage, copy));
    // The number goes into the preset's stored name too, so the two copies can be told apart in a
    // list and not only on disk.
    EXPECT_EQ(copy.name, "Oak (3)");
}

TEST_F(PresetFilesTest, ExportCopiesBytesAndAsksOnAClash) {
    const QString a = filesWritePreset(user(), "Wood", "Oak");
    const QString b = filesWritePreset(user(), "Wood", "Ash");
    const QString target = dir.path() + "/export";
    QDir().mkpath(target);
    // The target is empty, so neither file clashes and no callback is needed.
    PresetFileReport report = exportPresetFiles({a, b}, target, nullptr);
    EXPECT_EQ(report.written.size(), 2);
    // An export is a plain copy of the bytes; the preset is not written anew.
    EXPECT_EQ(filesBytesOf(target + "/Wood__Oak.f1s"), filesBytesOf(a));

    int asked = 0;
    report = exportPresetFiles({a}, target, [&](const QString&) {
        ++asked;
        return ClashAnswer::KeepBoth;
    });
    EXPECT_EQ(asked, 1);
    EXPECT_EQ(fileNames(target), (QStringList{"Wood__Ash.f1s", "Wood__Oak (2).f1s", "Wood__Oak.f1s"}));
    report = exportPresetFiles({a}, target, [](const QString&) { return ClashAnswer::Skip; });
    // The report names the skipped source file, not the clashing one in the target.
    EXPECT_EQ(report.skipped, QStringList{a});
}

TEST_F(PresetFilesTest, DeleteAndUpdateActOnlyInsideTheUserFolder) {
    const QString foreign = filesWritePreset(outside(), "Wood", "Elm");
    const QByteArray foreignBytes = filesBytesOf(foreign);
    QString error, newPath;
    EXPECT_FALSE(deleteUserPreset(foreign, user(), error));
    // The path begins with the user folder's text but climbs out of it, so it must be refused like
    // the direct one.
    EXPECT_FALSE(deleteUserPreset(user() + "/../outside/Wood__Elm.f1s", user(), error));
    // The argument true permits replacing another preset; it does not lift the limit to the user
    // folder.
    EXPECT_FALSE(updateUserPreset(foreign, user(), kFilesLanguage, {"X", "Y", ""}, true, newPath, error));
    EXPECT_EQ(filesBytesOf(foreign), foreignBytes);

    // The same call succeeds on a preset inside, which shows that the refusals above are due to
    // the place.
    const QString mine = filesWritePreset(user(), "Wood", "Oak");
    EXPECT_TRUE(deleteUserPreset(mine, user(), error));
    EXPECT_FALSE(QFileInfo::exists(mine));
}

TEST_F(PresetFilesTest, UpdateRenamesWhenNameOrCategoryChanges) {
    const QString oak = filesWritePreset(user(), "Wood", "Oak", "old");
    const QString ash = filesWritePreset(user(), "Wood", "Ash");
    const QByteArray ashBytes = filesBytesOf(ash);
    QString error, newPath;

    // A description only: the same file.
    ASSERT_TRUE(updateUserPreset(oak, user(), kFilesLanguage, {"Oak", "Wood", "new"}, false, newPath, error));
    // Name and category decide the file name, so a new description leaves the path as it was.
    EXPECT_EQ(newPath, oak);
    PresetProperties p;
    ASSERT_TRUE(readPresetProperties(oak, kFilesLanguage, p));
    EXPECT_EQ(p.description, "new");

    // Onto another preset's name: refused unless replacing.
    EXPECT_FALSE(
        updateUserPreset(oak, user(), kFilesLanguage, {"Ash", "Wood", "new"}, false, newPath, error));
    EXPECT_FALSE(error.isEmpty());
    // A refused update must leave both sides alone: the preset in the way keeps its bytes and the
    // one being renamed stays.
    EXPECT_EQ(filesBytesOf(ash), ashBytes);
    EXPECT_TRUE(QFileInfo::exists(oak));

    // Another category: moved there, the old file gone.
    ASSERT_TRUE(
        updateUserPreset(oak, user(), kFilesLanguage, {"Oak", "Trees", "new"}, false, newPath, error));
    EXPECT_EQ(newPath, user() + "/Trees__Oak.f1s");
    EXPECT_FALSE(QFileInfo::exists(oak));
    ParameterMap map;
    bool changed = false;
    ASSERT_TRUE(readPresetFile(newPath, map, changed));
    EXPECT_EQ(map.value(keys::SettingCategory).toString(), "Trees");
    // The caller passes only name, category and description; the effect code must be carried over
    // from the old file.
    EXPECT_EQ(map.value(keys::FilterMode).toInt(), fourCC("luwO"));

    // A name made of blanks alone is refused.
    EXPECT_FALSE(
        updateUserPreset(newPath, user(), kFilesLanguage, {"  ", "Trees", ""}, false, newPath, error));
}

TEST_F(PresetFilesTest, RecentlyUsedKeepsTheNewestEntries) {
    const QString folder = user() + "/Recently Used";
    // Three more than the list holds, so the oldest three have to go. The names expected below fit
    // a length of 10: uses 00 to 12 are written, and 03 to 12 remain.
    for (int i = 0; i < kRecentlyUsedLength + 3; ++i) {
        ParameterMap map;
        map.insert(keys::SettingName, QString("Use %1").arg(i, 2, 10, QChar('0')));
        map.insert(keys::SettingCategory, "Wood");
        map.insert(keys::FilterMode, fourCC("luwO"));
        const QString path = recordRecentlyUsed(user(), map);
        ASSERT_FALSE(path.isEmpty());
        // File times order the list; make each entry plainly newer than the
        // last, all of them older than the next write.
        QFile f(path);
        // QFile sets a file time only on an open file, and ReadWrite leaves the contents in place.
        ASSERT_TRUE(f.open(QIODevice::ReadWrite));
        ASSERT_TRUE(
            f.setFileTime(QDateTime::currentDateTime().addSecs(i - 100), QFileDevice::FileModificationTime));
    }
    // QDir::Time puts the newest first, so the last recorded use leads the list.
    const QStringList kept = QDir(folder).entryList(QDir::Files, QDir::Time);
    ASSERT_EQ(kept.size(), kRecentlyUsedLength);
    EXPECT_EQ(kept.first(), "Wood__Use 12.f1s");
    EXPECT_EQ(kept.last(), "Wood__Use 03.f1s");

    // Written without language entries, it still reads back as a preset.
    const PresetCatalog catalog = scanPresetFolder(user(), kFilesLanguage);
    EXPECT_EQ(catalog.entries.size(), kRecentlyUsedLength);
    EXPECT_TRUE(catalog.skipped.isEmpty());
    EXPECT_TRUE(catalog.entries.first().recentlyUsed);
}
