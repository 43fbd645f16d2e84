/*
 * Checks what happens to a user's files when the user folder is changed. The fixture fills an old
 * settings folder with files to be copied and files to be left behind, and takes a snapshot of it.
 * Most tests type or choose a new folder in the dialog and press OK with scripted answers; others
 * call collectUserFolderCopy and copyUserFolderContents directly. In each outcome the user's files
 * in the old folder must survive, and the stored path changes only when the move counts as
 * finished.
 */
#include "PrefsTestSupport.h"

#include "filter/SettingsFolders.h"
#include "ui/prefs/PreferencesDialog.h"
#include "ui/prefs/UserFolderCopy.h"

#include <QDirIterator>
#include <QLineEdit>
#include <QSignalSpy>

#include <csignal>
#include <sys/resource.h>

using namespace lustrane;
using namespace lustrane::test;

namespace {

// Every file under folder, relative, with its bytes.
QMap<QString, QByteArray> contentsOf(const QString& folder) {
    // A QMap is sorted by key, so its keys can be compared with a list in alphabetical order,
    // whatever order the iterator delivers.
    QMap<QString, QByteArray> files;
    QDirIterator it(folder, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        QFile file(path);
        // A file that cannot be opened is entered as "?" and so still shows up in a comparison.
        files.insert(QDir(folder).relativeFilePath(path),
                     file.open(QIODevice::ReadOnly) ? file.readAll() : "?");
    }
    return files;
}

class UserFolderMoveTest : public PrefsFixture {
protected:
    void SetUp() override {
        PrefsFixture::SetUp();
        oldSettings = userFolder + "/Vantroke/Lustrane 7";
        writeFile(oldSettings + "/Lustrane/Clouds/Mine.f1s", "mine");
        // The cache file here, index.dat.bak and the lower-case reports folder are to be left
        // behind. Reports with a capital is a different folder on a case-sensitive file system and
        // has to be copied.
        writeFile(oldSettings + "/Lustrane/Clouds/userCache.xml", "cache");
        writeFile(oldSettings + "/ReflectionMaps/shiny.png", "png");
        writeFile(oldSettings + "/index.dat.bak", "dat");
        writeFile(oldSettings + "/reports/123.txt", "report");
        writeFile(oldSettings + "/Reports/keep.txt", "keep");
        // Taken after the last write, so it describes the complete old folder.
        before = contentsOf(oldSettings);
        newRoot = root.path() + "/new";
        newSettings = newRoot + "/Vantroke/Lustrane 7";
    }

    // The dialog with the new folder typed in, OK pressed with the scripted answers.
    void pressOkWithNewFolder(PreferencesDialog& dialog, const QString& folder) {
        // Shown first, so that a test can tell from isVisible whether OK closed the dialog.
        dialog.show();
        questions.chosenFolder = folder;
        dialog.OnChangeUserFolder();
        dialog.OnOk();
    }

    // newRoot is what the dialog shows and stores, while newSettings is the product's folder below
    // it, where the copies arrive.
    QString oldSettings, newRoot, newSettings;
    QMap<QString, QByteArray> before;
};

TEST_F(UserFolderMoveTest, CollectLeavesCachesAndTheReportQueueBehind) {
    QStringList folders, files;
    collectUserFolderCopy(oldSettings, newSettings, folders, files);
    // The folders are paths in the target, each parent ahead of its children so that they can be
    // created in order. The files below are paths in the source.
    const QStringList expectedFolders{newSettings, newSettings + "/Lustrane",
                                      newSettings + "/Lustrane/Clouds", newSettings + "/ReflectionMaps",
                                      newSettings + "/Reports"};
    EXPECT_EQ(folders, expectedFolders);
    const QStringList expectedFiles{oldSettings + "/Lustrane/Clouds/Mine.f1s",
                                    oldSettings + "/ReflectionMaps/shiny.png",
                                    oldSettings + "/Reports/keep.txt"};
    EXPECT_EQ(files, expectedFiles);
    // Both lists are emptied so that the check after the call for a missing source speaks for that
    // call alone.
    folders.clear();
    files.clear();
    collectUserFolderCopy(root.path() + "/none", newSettings, folders, files);
    EXPECT_TRUE(folders.isEmpty() && files.isEmpty());
}

TEST_F(UserFolderMoveTest, CopyOnlyWhenTheUserSaysSoAndNeverTouchTheOldFolder) {
    struct Case {
        FolderCopyAnswer answer;
        bool closes;
        bool copied;
        bool announced;
    } cases[] = {
        {FolderCopyAnswer::Cancel, false, false, false},
        {FolderCopyAnswer::NoCopy, true, false, true},
        {FolderCopyAnswer::Copy, true, true, true},
    };
    for (const Case& c : cases) {
        // Each case starts without a new folder and with the old path stored; otherwise copies
        // from an earlier case would be counted.
        QDir(newRoot).removeRecursively();
        QSettings().setValue("User Folder", userFolder);
        PreferencesDialog dialog(host->general);
        QSignalSpy announced(&dialog, &PreferencesDialog::UserFolderPathChanged);
        questions.copyAnswers = {c.answer};
        questions.asked.clear();
        pressOkWithNewFolder(dialog, newRoot);
        EXPECT_EQ(questions.asked, QStringList{"copy?"});
        // Cancel answers only the copy question: the dialog stays open with the new folder still
        // in the box, and the stored path is unchanged.
        EXPECT_EQ(dialog.isVisible(), !c.closes);
        EXPECT_EQ(dialog.userFolderEdit()->text(), newRoot);
        EXPECT_EQ(QSettings().value("User Folder").toString(), c.closes ? newRoot : userFolder);
        EXPECT_EQ(announced.count(), c.announced ? 1 : 0);
        EXPECT_EQ(contentsOf(oldSettings), before);
        const auto copied = contentsOf(newSettings);
        if (c.copied) {
            EXPECT_EQ(copied.keys(), (QStringList{"Lustrane/Clouds/Mine.f1s", "ReflectionMaps/shiny.png",
                                                  "Reports/keep.txt"}));
            EXPECT_EQ(copied.value("ReflectionMaps/shiny.png"), "png");
        } else {
            // NoCopy stores and announces the new path all the same, but leaves the new place
            // without files.
            EXPECT_TRUE(copied.isEmpty());
        }
        if (!c.closes) {
            // A second OK asks again.
            questions.copyAnswers = {FolderCopyAnswer::Cancel};
            dialog.OnOk();
            EXPECT_EQ(questions.asked.size(), 2);
        }
    }
}

TEST_F(UserFolderMoveTest, ExistingFilesAskBeforeTheyAreReplaced) {
    writeFile(oldSettings + "/Lustrane/Clouds/Other.f1s", "other");
    writeFile(oldSettings + "/Lustrane/Clouds/Third.f1s", "third");
    // The files are handled in the order Mine, Other, Third. Skip, Replace, Skip therefore changes
    // only Other. ReplaceAll asks once and covers the rest, while Stop at the first question
    // leaves all three as they were.
    struct Case {
        std::deque<ReplaceAnswer> answers;
        int questions;
        const char* mine;
        const char* other;
        const char* third;
    } cases[] = {
        {{ReplaceAnswer::Skip, ReplaceAnswer::Replace, ReplaceAnswer::Skip}, 3, "theirs", "other", "theirs"},
        {{ReplaceAnswer::ReplaceAll}, 1, "mine", "other", "third"},
        {{ReplaceAnswer::Stop}, 1, "theirs", "theirs", "theirs"},
    };
    for (const Case& c : cases) {
        QDir(newRoot).removeRecursively();
        for (const char* name : {"Mine", "Other", "Third"})
            writeFile(newSettings + "/Lustrane/Clouds/" + name + ".f1s", "theirs");
        QSettings().setValue("User Folder", userFolder);
        PreferencesDialog dialog(host->general);
        questions.copyAnswers = {FolderCopyAnswer::Copy};
        questions.replaceAnswers = c.answers;
        questions.asked.clear();
        pressOkWithNewFolder(dialog, newRoot);
        // One is added for the copy question, which comes before the questions about single files.
        EXPECT_EQ(questions.asked.size(), 1 + c.questions);
        // value returns an empty string if the entry is absent, so a missing question fails the
        // check and does not abort the run.
        EXPECT_EQ(questions.asked.value(1), "replace Mine.f1s");
        EXPECT_EQ(readFile(newSettings + "/Lustrane/Clouds/Mine.f1s"), c.mine);
        EXPECT_EQ(readFile(newSettings + "/Lustrane/Clouds/Other.f1s"), c.other);
        EXPECT_EQ(readFile(newSettings + "/Lustrane/Clouds/Third.f1s"), c.third);
        // "Stop" counts as a finished move.
        EXPECT_EQ(QSettings().value("User Folder").toString(), newRoot);
        EXPECT_EQ(contentsOf(oldSettings).value("Lustrane/Clouds/Mine.f1s"), "mine");
    }
}

TEST_F(UserFolderMoveTest, RefusedTargetsKeepTheOldFolderAndSayWhy) {
    // A file where the new folder's parent should be; a place nobody can write to, not even
    // root (the process file system); the old folder itself and a folder inside it.
    writeFile(root.path() + "/blocker", "x");
    // The first two targets fail when folders are created. The third is the current folder with an
    // added slash, so comparing the plain texts would miss it, and the fourth lies inside the
    // folder that would be copied.
    struct Case {
        QString target;
        const char* says;
    } cases[] = {
        {root.path() + "/blocker/below", "Unable to create subfolders"},
        {"/proc", "Unable to create subfolders"},
        {userFolder + "/", "lies inside the current one"},
        {oldSettings + "/Sub", "lies inside the current one"},
    };
    for (const Case& c : cases) {
        QSettings().setValue("User Folder", userFolder);
        PreferencesDialog dialog(host->general);
        QSignalSpy announced(&dialog, &PreferencesDialog::UserFolderPathChanged);
        questions.copyAnswers = {FolderCopyAnswer::Copy};
        questions.warnings.clear();
        dialog.show();
        // The text is set directly because OnChangeUserFolder cuts a path before the company's
        // folder, which would turn the last target into the user folder itself.
        dialog.userFolderEdit()->setText(c.target);
        dialog.OnOk();
        ASSERT_EQ(questions.warnings.size(), 1) << c.target.toStdString();
        EXPECT_TRUE(questions.warnings[0].contains(c.says)) << questions.warnings[0].toStdString();
        EXPECT_EQ(QSettings().value("User Folder").toString(), userFolder);
        // The box goes back to the old folder too, so it agrees with the store after the refusal.
        EXPECT_EQ(dialog.userFolderEdit()->text(), userFolder);
        EXPECT_EQ(announced.count(), 0);
        EXPECT_FALSE(dialog.isVisible()); // the other preferences are stored all the same
        EXPECT_EQ(contentsOf(oldSettings).value("Lustrane/Clouds/Mine.f1s"), "mine");
        // An equal number of files shows that the refused attempts left no copies inside the old
        // folder.
        EXPECT_EQ(contentsOf(oldSettings).size(), before.size());
    }
}

TEST_F(UserFolderMoveTest, AFullDiskLeavesNoHalfFileAndKeepsTheOldFolder) {
    // 256 KiB is four times the limit set below, so the copy has to break off while writing.
    const QByteArray big(256 * 1024, 'b');
    writeFile(oldSettings + "/ReflectionMaps/big.png", big);
    // Files may grow to 64 KiB only: the copy of the big file fails half way, as on a full disk.
    const auto previous = std::signal(SIGXFSZ, SIG_IGN);
    rlimit saved{};
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &saved), 0);
    rlimit limit = saved;
    // Only the soft limit is lowered. The hard limit stays, so the old value can be restored
    // without special rights.
    limit.rlim_cur = 64 * 1024;
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &limit), 0);
    QStringList folders, files;
    collectUserFolderCopy(oldSettings, newSettings, folders, files);
    const bool done = copyUserFolderContents(oldSettings, newSettings, folders, files);
    // The limit applies to the whole process, so it is lifted before the checks. No assertion
    // stands between setting and restoring it, as an early return would leave it in force.
    setrlimit(RLIMIT_FSIZE, &saved);
    std::signal(SIGXFSZ, previous);

    EXPECT_FALSE(done);
    ASSERT_EQ(questions.warnings.size(), 1);
    EXPECT_TRUE(questions.warnings[0].contains("big.png")) << questions.warnings[0].toStdString();
    EXPECT_TRUE(questions.warnings[0].contains("nothing was removed")) << questions.warnings[0].toStdString();
    const auto copied = contentsOf(newSettings);
    // The broken copy must be gone and not remain as a truncated file under its final name.
    EXPECT_FALSE(copied.contains("ReflectionMaps/big.png"));
    // Files copied before the failure may stay, but each one must match its source byte for byte.
    for (auto it = copied.cbegin(); it != copied.cend(); ++it)
        EXPECT_EQ(it.value(), contentsOf(oldSettings).value(it.key())) << it.key().toStdString();
    EXPECT_EQ(contentsOf(oldSettings).value("ReflectionMaps/big.png"), big);
}

} // namespace
