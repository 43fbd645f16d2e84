/*
 * Runs the import, export, edit, copy and delete commands of the map trees on real files. Two
 * owners each get a factory and a user tree, and a change made through one user tree is looked for
 * in the other. The base fixture stands in for the dialogs: answers are set before a command, and
 * what the user would have seen is read back from notices, questions and edited. Refused commands
 * are judged by their return value or notice and by what is left in the folders.
 */
#include "tests/ui/reflectionmaps/ReflectionMapTestSupport.h"

#include "ui/reflectionmaps/ReflectionMapOperations.h"
#include "ui/reflectionmaps/ReflectionMapTreeWidget.h"

#include <QSettings>
#include <QSignalSpy>

#include <memory>

using namespace lustrane;
using namespace lustrane::test;

// Two owners' tree pairs over real folders: an import or deletion must reach both.
class ReflectionMapOperationsTest : public MapLibraryFixture {
protected:
    void SetUp() override {
        MapLibraryFixture::SetUp();
        writeJpeg(factoryFolder() + "Nature - Beach.jpg");
        writeJpeg(factoryFolder() + "Indoor - Office.jpg");
        outside = root.path() + "/outside";
        QDir().mkpath(outside);
        writeJpeg(outside + "/Metal - Gold.jpg", QColor(220, 180, 60));
        // Each owner adds its factory tree first and its user tree second. factory() and user()
        // count on this order: user(1) is trees[3].
        for (QObject* owner : {&first, &second}) {
            trees.push_back(
                std::make_unique<ReflectionMapTreeWidget>(ReflectionMapTreeWidget::FactoryMaps, owner));
            trees.push_back(
                std::make_unique<ReflectionMapTreeWidget>(ReflectionMapTreeWidget::UserMaps, owner));
        }
        // Loading waits until all four trees exist.
        for (auto& tree : trees)
            tree->LoadMapFolder(false);
    }
    void TearDown() override {
        // The trees are destroyed before the base fixture tears down the folders they were filled
        // from.
        trees.clear();
        MapLibraryFixture::TearDown();
    }
    ReflectionMapTreeWidget& factory(int i = 0) { return *trees[2 * i]; }
    ReflectionMapTreeWidget& user(int i = 0) { return *trees[2 * i + 1]; }

    // Imports outside/<file> as category / name.
    bool importMap(const QString& file, const QString& category, const QString& name) {
        // Queues one answer for the file dialog and one for the edit dialog, then imports through
        // the first owner's user tree. The result is that of ImportMap, so callers can assert on
        // it.
        importAnswers.push_back(outside + "/" + file);
        editAnswers.push_back(answer(category, name));
        return user().ImportMap();
    }
    QTreeWidgetItem* userItemNamed(int tree, const QString& name) {
        // The search is recursive because maps with a category sit one level down, below the
        // category's item. Of several matches the first is returned, and null if there is none.
        for (QTreeWidgetItem* item : user(tree).findItems(name, Qt::MatchExactly | Qt::MatchRecursive))
            return item;
        return nullptr;
    }
    // Gives an empty string when nothing was shown, so a silent refusal can be compared like one
    // with a warning.
    QString lastNotice() const { return notices.empty() ? QString() : notices.back().second; }

    QObject first;
    QObject second;
    QString outside;
    std::vector<std::unique_ptr<ReflectionMapTreeWidget>> trees;
};

TEST_F(ReflectionMapOperationsTest, ImportCopiesUnderAUuidAndEveryUserTreeListsIt) {
    ASSERT_TRUE(importMap("Metal - Gold.jpg", "Metal", "Gold"));
    // edited records what the edit dialog was opened with, before the answer was applied.
    ASSERT_EQ(1u, edited.size());
    EXPECT_EQ("Gold", edited[0].name); // proposed from the file name
    EXPECT_EQ("Metal", edited[0].category);

    const QStringList files = filesIn(userFolder());
    ASSERT_EQ(2, files.size());
    const QString image = files.filter(".jpg").value(0);
    const QString description = files.filter(".f1s").value(0);
    EXPECT_TRUE(image.startsWith('{'));
    // Both files carry the same uuid and differ only in their suffix.
    EXPECT_EQ(image.left(image.lastIndexOf('.')), description.left(description.lastIndexOf('.')));
    EXPECT_TRUE(QFile::exists(outside + "/Metal - Gold.jpg")); // the chosen file stays
    // The second tree took no part in the import and must still show the map below its category.
    for (int i : {0, 1}) {
        QTreeWidgetItem* gold = userItemNamed(i, "Gold");
        ASSERT_TRUE(gold) << i;
        ASSERT_TRUE(gold->parent());
        EXPECT_EQ("Metal", gold->parent()->text(0));
    }
    QSettings settings;
    // The folder of the chosen file is remembered, not the file itself.
    EXPECT_EQ(outside, settings.value("ReflectionMaps/Import Folder").toString());
}

TEST_F(ReflectionMapOperationsTest, RefusedImportsLeaveTheUserFolderAlone) {
    writeBytes(outside + "/fake.jpg", "GIF89a not a jpeg");
    struct Case {
        const char* what;
        QString file;
        QString name;
        bool dialogAnswers;
        bool warns;
    };
    const Case cases[] = {
        {"name emptied", "Metal - Gold.jpg", "", true, true},
        {"not a JPEG", "fake.jpg", "Fake", true, true},
        {"file gone", "missing.jpg", "Missing", true, true},
        {"dialog cancelled", "Metal - Gold.jpg", "Gold", false, false},
    };
    for (const Case& c : cases) {
        notices.clear();
        importAnswers.push_back(outside + "/" + c.file);
        // An empty ReflectionMapInfo stands for a cancelled edit dialog. That is the one refusal
        // here that gives no warning, since the user chose it.
        editAnswers.push_back(c.dialogAnswers ? answer("", c.name) : ReflectionMapInfo());
        EXPECT_FALSE(user().ImportMap()) << c.what;
        EXPECT_TRUE(filesIn(userFolder()).isEmpty()) << c.what;
        EXPECT_EQ(c.warns ? "The reflection map could not be imported." : "", lastNotice()) << c.what;
    }
    // Cancelling the file dialog asks nothing further.
    edited.clear();
    // No file answer is queued now, which counts as cancelling the file dialog. edited was emptied
    // just before, so any entry would come from this call.
    EXPECT_FALSE(user().ImportMap());
    EXPECT_TRUE(edited.empty());
}

TEST_F(ReflectionMapOperationsTest, ExportCopiesTheImageUnderCategoryAndName) {
    ASSERT_TRUE(importMap("Metal - Gold.jpg", "Metal", "Gold"));
    ASSERT_TRUE(importMap("Metal - Gold.jpg", "", "Plain"));
    // The import accepts such texts because the files in the library are named by uuid. Only an
    // export builds a file name from category and name, so it is the export that has to refuse
    // them.
    ASSERT_TRUE(importMap("Metal - Gold.jpg", "..", "../../escape"));
    const QString target = root.path() + "/export";
    QDir().mkpath(target);
    struct Case {
        const char* name;
        const char* expectedFile; // null: refused
    };
    // The order matters: the second Gold row relies on the first having written "Metal -
    // Gold.jpg", and is refused because the file is there. "Plain" has no category, so its file
    // gets no dash.
    const Case cases[] = {
        {"Gold", "Metal - Gold.jpg"}, {"Plain", "Plain.jpg"}, {"Gold", nullptr}, {"../../escape", nullptr}};
    for (const Case& c : cases) {
        notices.clear();
        QTreeWidgetItem* item = userItemNamed(0, c.name);
        ASSERT_TRUE(item) << c.name;
        // Export works on the context item, so it is set for each row.
        user().setContextItem(item);
        exportAnswers.push_back(target);
        user().onExportSetting();
        // Each export ends in exactly one notice, either the full path written or a warning.
        ASSERT_EQ(1u, notices.size()) << c.name;
        if (c.expectedFile) {
            EXPECT_EQ(Notice::Information, notices[0].first);
            EXPECT_TRUE(QFile::exists(target + "/" + c.expectedFile)) << c.name;
            EXPECT_TRUE(notices[0].second.contains(target + "/" + c.expectedFile));
        } else {
            EXPECT_EQ(Notice::Warning, notices[0].first) << c.name;
        }
    }
    // The second export of Gold found its file there; nothing escaped the chosen folder.
    EXPECT_EQ((QStringList{"Metal - Gold.jpg", "Plain.jpg"}), filesIn(target));
    EXPECT_FALSE(QFile::exists(root.path() + "/escape.jpg"));
}

TEST_F(ReflectionMapOperationsTest, DeleteAsksAndMovesToTheNeighbour) {
    ASSERT_TRUE(importMap("Metal - Gold.jpg", "", "A"));
    ASSERT_TRUE(importMap("Metal - Gold.jpg", "", "B"));
    ASSERT_TRUE(importMap("Metal - Gold.jpg", "", "C"));
    // B lies between A and C, so there is a neighbour on both sides to move to.
    user().setCurrentItem(userItemNamed(0, "B"));

    confirmAnswer = false;
    EXPECT_FALSE(user().DeleteSelectedMap());
    // Three maps make six files, an image and a description each. The refused question leaves all
    // six, and deleting B then leaves four.
    EXPECT_EQ(6, filesIn(userFolder()).size());
    EXPECT_TRUE(questions.last().contains("'B'"));

    confirmAnswer = true;
    ASSERT_TRUE(user().DeleteSelectedMap());
    EXPECT_EQ(4, filesIn(userFolder()).size());
    ASSERT_TRUE(user().currentItem());
    EXPECT_EQ("C", user().currentItem()->text(0)); // the next map
    EXPECT_FALSE(userItemNamed(1, "B"));           // gone from the other control's tree too

    ASSERT_TRUE(user().DeleteSelectedMap());
    EXPECT_EQ("A", user().currentItem()->text(0)); // the last one deleted: the previous

    // The spy starts only now, so it counts the deletion of the last map, when no neighbour is
    // left to select.
    QSignalSpy removed(&user(), &ReflectionMapTreeWidget::SelectionRemoved);
    ASSERT_TRUE(user().DeleteSelectedMap());
    EXPECT_EQ(1, removed.count());
    EXPECT_TRUE(filesIn(userFolder()).isEmpty());
}

// A description may name anything; deletion touches only plain files inside the folder.
TEST_F(ReflectionMapOperationsTest, DeleteNeverRemovesOutsideTheUserFolder) {
    ASSERT_TRUE(importMap("Metal - Gold.jpg", "", "A"));
    const QString key = userMapCache().keys().first();
    ReflectionMapInfo info = userMapCache().value(key);
    // The victim has the usual description suffix, so its place outside the user folder is what
    // must stop the deletion.
    const QString victim = outside + "/victim.f1s";
    writeBytes(victim, "keep me");
    info.descriptionPath = victim;
    // Inserting under the existing key replaces the entry in the cache alone; the files on disk
    // are unchanged.
    userMapCache().insert(key, info);
    user().setCurrentItem(user().findItemByFile(key));
    EXPECT_FALSE(user().DeleteSelectedMap());
    EXPECT_TRUE(QFile::exists(victim));
    EXPECT_TRUE(lastNotice().startsWith("The reflection map could not be deleted."));

    // Nor does a factory tree delete anything.
    factory().setCurrentItem(factory().findItemByFile("Nature - Beach.jpg"));
    EXPECT_FALSE(factory().DeleteSelectedMap());
    EXPECT_TRUE(QFile::exists(factoryFolder() + "Nature - Beach.jpg"));
}

TEST_F(ReflectionMapOperationsTest, EditRewritesOnlyTheDescription) {
    ASSERT_TRUE(importMap("Metal - Gold.jpg", "Metal", "Gold"));
    const QString key = userMapCache().keys().first();
    user().setCurrentItem(user().findItemByFile(key));
    QSignalSpy selected(&user(), &ReflectionMapTreeWidget::SettingSelected);
    editAnswers.push_back(answer("Precious", "Rose Gold", "Warm"));
    user().EditSelectedMap();
    // Saving the edit reports the selection once, although the item now sits below another
    // category.
    EXPECT_EQ(1, selected.count());
    ASSERT_TRUE(user().currentItem());
    // The item's user data is the image file name. Editing must not change it, because stored
    // values refer to the map by that name.
    EXPECT_EQ(key, user().currentItem()->data(0, Qt::UserRole).toString());
    EXPECT_EQ("Precious", user().currentItem()->parent()->text(0));
    EXPECT_TRUE(QFile::exists(userFolder() + key));
    // Read back from disk, not from the cache.
    refreshMapCache(userMapCache(), userFolder(), true);
    EXPECT_EQ("Rose Gold", userMapCache().value(key).name);
    EXPECT_EQ("Warm", userMapCache().value(key).description);
    // Still one image and one description: the old description was replaced, not joined by a
    // second.
    EXPECT_EQ(2, filesIn(userFolder()).size());
}

TEST_F(ReflectionMapOperationsTest, FactoryMapCopiesOnceIntoTheUserHalf) {
    factory().setContextItem(factory().findItemByFile("Nature - Beach.jpg"));
    factory().onSaveAFactorySetting();
    EXPECT_TRUE(notices.empty());
    // The copy keeps the factory file name instead of getting a uuid. That is why a second copy
    // collides with the first and is refused below.
    EXPECT_TRUE(QFile::exists(userFolder() + "Nature - Beach.jpg"));
    // Looked up in the second owner's tree, as a copy has to reach every user tree just like an
    // import.
    QTreeWidgetItem* copy = user(1).findItemByFile("Nature - Beach.jpg");
    ASSERT_TRUE(copy);
    EXPECT_EQ("Beach", copy->text(0));

    factory().setContextItem(factory().findItemByFile("Nature - Beach.jpg"));
    factory().onSaveAFactorySetting();
    EXPECT_EQ("The reflection map could not be copied.", lastNotice());
    // Only images are counted, so the description beside the copy does not matter here.
    EXPECT_EQ(1, QDir(userFolder()).entryList({"*.jpg"}, QDir::Files).size());
    // The factory half is untouched.
    EXPECT_TRUE(QFile::exists(factoryFolder() + "Nature - Beach.jpg"));
}

// The file dialog opens in a folder that is there, never with a missing folder's name typed in.
TEST_F(ReflectionMapOperationsTest, ImportOpensInAFolderThatExists) {
    struct Case {
        const char* what;
        QString remembered;
    } cases[] = {
        {"nothing remembered", QString()},
        {"a folder removed since", root.path() + "/gone"},
        {"the folder used last", outside},
    };
    for (const Case& c : cases) {
        QSettings().setValue("ReflectionMaps/Import Folder", c.remembered);
        importStarts.clear();
        // No answer is queued, so each call ends at the file dialog, after importStarts has
        // recorded the folder it was opened with.
        EXPECT_FALSE(user().ImportMap()) << c.what; // the dialog is cancelled
        ASSERT_EQ(importStarts.size(), 1) << c.what;
        EXPECT_TRUE(QFileInfo(importStarts.first()).isDir()) << c.what << ": " << importStarts.first().toStdString();
        // Only the last case has a remembered folder that exists, and it must be used as it is.
        // For the other two any existing folder will do.
        if (!c.remembered.isEmpty() && QFileInfo(c.remembered).isDir()) {
            EXPECT_EQ(importStarts.first(), c.remembered);
        }
    }
}

// A truncated JPEG decodes with grey rows: the import says so, as a damaged input file is told.
TEST_F(ReflectionMapOperationsTest, ADamagedJpegIsImportedWithTheDamagedFileNotice) {
    QImage picture(256, 128, QImage::Format_RGB32);
    // The varied pattern makes the file large compared with its header, so cutting it at two
    // thirds falls in the picture data.
    for (int y = 0; y < picture.height(); ++y)
        for (int x = 0; x < picture.width(); ++x)
            picture.setPixel(x, y, qRgb((x * 37) % 256, (y * 91) % 256, (x * y) % 256));
    const QString whole = outside + "/Metal - Whole.jpg";
    ASSERT_TRUE(picture.save(whole, "JPG", 95));
    QFile file(whole);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    writeBytes(outside + "/Metal - Cut.jpg", file.read(file.size() * 2 / 3));

    // The uncut picture is imported first and must raise no notice, so the warning further down
    // can only come from the cut.
    ASSERT_TRUE(importMap("Metal - Whole.jpg", "Metal", "Whole"));
    EXPECT_TRUE(notices.empty());
    // Unlike a file that is no JPEG, a damaged one is still imported: the call succeeds and the
    // warning comes in addition.
    ASSERT_TRUE(importMap("Metal - Cut.jpg", "Metal", "Cut"));
    ASSERT_EQ(notices.size(), 1u);
    EXPECT_EQ(notices[0].first, Notice::Warning);
    EXPECT_TRUE(notices[0].second.contains("damaged")) << notices[0].second.toStdString();
    EXPECT_TRUE(notices[0].second.contains("Metal - Cut.jpg")) << notices[0].second.toStdString();
}
