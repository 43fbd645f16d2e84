/*
 * Exercises a preset tree widget against real preset files kept in temporary folders. The fixture
 * points the environment at a factory folder and a user folder, and puts scripted answers in place
 * of the dialogs, so a test decides what the user replies and later reads what was asked. A tree
 * fills while the event loop runs, so tests wait for the end of the fill before they look at its
 * items. Saving, renaming, importing and dropping start another fill, which has to be waited for
 * in the same way. The checks then compare the items, the signals and the files on disk.
 */
#include "UiTestSupport.h"

#include "filter/values/FourCC.h"
#include "filter/PresetReaders.h"
#include "presets/PresetCatalog.h"
#include "presets/PresetWriter.h"
#include "tests/filter/TestSupport.h"
#include "ui/presets/PresetQuestions.h"
#include "ui/presets/PresetSelection.h"
#include "ui/presets/SettingsTreeWidget.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QDropEvent>
#include <QFile>
#include <QFileInfo>
#include <QMimeData>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTimer>
#include <QUrl>

using namespace lustrane;
using namespace lustrane::test;

namespace {

// Forms the last level of both preset folders and is also what the trees are told to load, so the
// two uses have to agree.
const QString kFolderName = QStringLiteral("Lustrane");

// Scripted answers, and a record of what was asked and said.
struct ScriptedQuestions : PresetQuestions {
    // With these defaults an accepted save lands in Stuff__Mine.f1s, a path the save test relies
    // on.
    QString name = QStringLiteral("Mine");
    QString category = QStringLiteral("Stuff");
    bool confirmAnswer = true;
    ClashAnswer clash = ClashAnswer::KeepBoth;
    // Reaches the caller only when editAnswer is true; otherwise the edit counts as cancelled and
    // the caller's properties stay as they were.
    PresetProperties edited;
    bool editAnswer = false;
    QString exportFolder;
    // Nothing here empties these lists, so a size checked late in a test counts everything since
    // its start.
    QStringList notices, questions;
    int propertiesShown = 0;
    bool lastReadOnly = false;

    // Overwrites whatever name and category the caller proposed and always accepts, as a user
    // would who types new ones and confirms.
    bool askNameAndCategory(QWidget*, QString& n, QString& c) override {
        n = name;
        c = category;
        return true;
    }
    bool confirm(QWidget*, const QString& question) override {
        questions << question;
        return confirmAnswer;
    }
    QStringList clashes;
    // The existing preset is recorded exactly as the caller words it, which lets a test check the
    // wording the user would read.
    ClashAnswer askClash(QWidget*, const QString& existing) override {
        clashes << existing;
        return clash;
    }
    // The read-only flag is recorded before the answer is given, so it can be checked for a
    // cancelled edit as well.
    bool editProperties(QWidget*, PresetProperties& p, bool readOnly) override {
        ++propertiesShown;
        lastReadOnly = readOnly;
        if (editAnswer)
            p = edited;
        return editAnswer;
    }
    QString chooseExportFolder(QWidget*) override { return exportFolder; }
    // An empty list stands for a cancelled file dialog; the tests hand their files to importFiles
    // directly.
    QStringList chooseImportFiles(QWidget*) override { return {}; }
    void notice(QWidget*, const QString& text) override { notices << text; }
};

// Factory presets copied from the resources, an empty user folder, and the
// filter service, all in temporary folders.
class SettingsTreeTest : public ::testing::Test {
protected:
    void SetUp() override {
        ensureUiApplication();
        // User and roaming share one folder, so whichever of the two is consulted leads to the
        // same user presets, while the factory presets stay apart under common.
        m_scope.environment.common = m_dir.path() + "/common";
        m_scope.environment.user = m_dir.path() + "/user";
        m_scope.environment.roaming = m_dir.path() + "/user";
        // The folders have to exist before the copying below, because QFile::copy does not create
        // missing directories.
        QDir().mkpath(factoryFolder());
        QDir().mkpath(userFolder());
        const QDir resources(QStringLiteral(LUSTRANE_SOURCE_DIR "/resources/Presets"));
        for (const QString& file : resources.entryList({"*.f1s"}, QDir::Files))
            QFile::copy(resources.filePath(file), factoryFolder() + "/" + file);
        // A fatal failure in SetUp makes GoogleTest skip the test body, so no test runs without a
        // filter; TearDown still runs.
        ASSERT_TRUE(m_host.general);
        // Registers a pointer to a member of the fixture, which is why TearDown sets it back to
        // null before the fixture is destroyed.
        setPresetQuestions(&answers);
    }
    void TearDown() override { setPresetQuestions(nullptr); }

    QString factoryFolder() const { return m_dir.path() + "/common/Vantroke/Lustrane 7/" + kFolderName; }
    QString userFolder() const { return m_dir.path() + "/user/Vantroke/Lustrane 7/" + kFolderName; }
    // Both caches lie under the user's folder, one level above the presets, even the one that
    // describes the factory presets.
    QString cacheFile(bool factory) const {
        return m_dir.path() + "/user/Vantroke/Lustrane 7/" + presetCacheFileName(factory);
    }

    // A tree of that kind, filled.
    std::unique_ptr<SettingsTreeWidget> filledTree(int kind) {
        // The spy is attached before loading starts so that no signal is missed. Its count is
        // looked at first because wait() only notices a later emission and would time out if the
        // fill had already ended.
        auto tree = std::make_unique<SettingsTreeWidget>(kind, false, m_host.general);
        QSignalSpy filled(tree.get(), &SettingsTreeWidget::filled);
        tree->LoadSettingsFolder(kFolderName);
        EXPECT_TRUE(filled.count() > 0 || filled.wait(60000));
        return tree;
    }
    static void refill(SettingsTreeWidget& tree) {
        QSignalSpy filled(&tree, &SettingsTreeWidget::filled);
        tree.PopulateList();
        EXPECT_TRUE(filled.count() > 0 || filled.wait(60000));
    }
    // Polls the state instead of spying on the signal, since the fill may have ended before this
    // is called. The extra round of events delivers what was still queued at that moment.
    static void waitForFill(SettingsTreeWidget& tree) {
        EXPECT_TRUE(waitFor([&] { return !tree.isFilling(); }));
        QCoreApplication::processEvents();
    }
    // Lists the direct children in tree order, hidden ones included, so a comparison also pins the
    // sorting.
    static QStringList childTexts(const QTreeWidgetItem* item) {
        QStringList texts;
        for (int i = 0; i < item->childCount(); ++i)
            texts << item->child(i)->text(0);
        return texts;
    }
    // Walks the whole tree in display order and returns entries such as "Brick Wall/Dark Clinker".
    // Collapsed branches still count; only hidden items are left out. The const_cast is there
    // because the Qt iterator takes a non-const tree, though nothing is changed.
    static QStringList visiblePresets(const SettingsTreeWidget& tree) {
        QStringList names;
        for (QTreeWidgetItemIterator it(const_cast<SettingsTreeWidget*>(&tree)); *it; ++it) {
            bool visible = true;
            // Hiding a category does not set the hidden flag of its children, so each ancestor has
            // to be looked at too.
            for (QTreeWidgetItem* p = *it; p && visible; p = p->parent())
                visible = !p->isHidden();
            // Only presets carry a path. Testing it first also keeps parent() from being
            // dereferenced for the top-level items, which have none.
            if (visible && !(*it)->data(0, SettingsTreeWidget::kPathRole).toString().isEmpty())
                names << (*it)->parent()->text(0) + "/" + (*it)->text(0);
        }
        return names;
    }
    // Saves the host's present parameters under the given category and name, which go both into
    // the file's language maps and into its file name: "Stuff" and "Mine" give Stuff__Mine.f1s.
    // The path is returned even if writing failed, as EXPECT_TRUE only records the failure.
    QString writeUserPreset(const QString& category, const QString& name) {
        ParameterMap map = m_host.general->savableParameters();
        map.insert(keys::LanguageNames, QVariantMap{{"en-us", name}});
        map.insert(keys::LanguageCategories, QVariantMap{{"en-us", category}});
        map.insert(keys::LanguageDescriptions, QVariantMap{{"en-us", QString()}});
        const QString path = userFolder() + "/" + category + "__" + name + ".f1s";
        EXPECT_TRUE(writePresetFile(path, map, "Lustrane"));
        return path;
    }
    // Drops the data on the centre of an item. The tree is shown first so that it has a layout to
    // take the rectangle from, and the item has to be in view for that point to hit it. Events go
    // to the viewport because that is where a scroll area receives its drops. The mime data
    // remains the caller's.
    static void drop(SettingsTreeWidget& tree, QMimeData* mime, QTreeWidgetItem* on) {
        tree.show();
        const QPoint at = tree.visualItemRect(on).center();
        // As a drag would: enter, move, then drop.
        QDragEnterEvent enter(at, Qt::CopyAction, mime, Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(tree.viewport(), &enter);
        QDragMoveEvent move(at, Qt::CopyAction, mime, Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(tree.viewport(), &move);
        QDropEvent event(at, Qt::CopyAction, mime, Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(tree.viewport(), &event);
    }

    // Members are destroyed in reverse order, so the host and the environment are gone before this
    // folder is removed from disk.
    QTemporaryDir m_dir;
    ScopedEnvironment m_scope;
    PreviewHost m_host;
    ScriptedQuestions answers;
};

// Takes the first child whose text matches exactly, case included, and returns null if there is
// none.
QTreeWidgetItem* childNamed(QTreeWidgetItem* parent, const QString& text) {
    for (int i = 0; i < parent->childCount(); ++i)
        if (parent->child(i)->text(0) == text)
            return parent->child(i);
    return nullptr;
}

} // namespace

TEST_F(SettingsTreeTest, FactoryTreeListsPresetsByCategoryAndFilters) {
    auto tree = filledTree(SettingsTreeWidget::FactoryPresets);
    // Factory presets hang under a single root, whereas the user tree has two top-level items.
    ASSERT_EQ(tree->topLevelItemCount(), 1);
    QTreeWidgetItem* root = tree->topLevelItem(0);
    EXPECT_EQ(root->text(0), "Factory Presets");
    const QStringList categories = childTexts(root);
    EXPECT_TRUE(categories.contains("Brick Wall"));
    EXPECT_TRUE(categories.contains("Animal Fur"));
    // The full list is compared, so a missing or additional preset or a change in the sorting
    // fails here.
    EXPECT_EQ(childTexts(childNamed(root, "Brick Wall")),
              (QStringList{"Concrete Blocks", "Dark Clinker", "Old Red Brick", "Red Brick Tile",
                           "White Square Tiles", "Yellow Stock"}));
    EXPECT_TRUE(answers.notices.isEmpty()) << answers.notices.join("\n").toStdString();

    // Hides the presets whose filter mode differs from this value; of the factory presets only the
    // six bricks are left.
    tree->setModeFilter(keys::FilterMode, fourCC("lubW"));
    EXPECT_EQ(visiblePresets(*tree),
              (QStringList{"Brick Wall/Concrete Blocks", "Brick Wall/Dark Clinker",
                           "Brick Wall/Old Red Brick", "Brick Wall/Red Brick Tile",
                           "Brick Wall/White Square Tiles", "Brick Wall/Yellow Stock"}));
    // The mode filter is still on, so both filters have to agree. Lower-case text finds "Dark
    // Clinker", which shows that matching ignores case and accepts part of a name.
    tree->ApplyFilter("clinker");
    EXPECT_EQ(visiblePresets(*tree), QStringList{"Brick Wall/Dark Clinker"});
    // The mode filter is taken off first, so the next result comes from the text alone. A match on
    // the category keeps all six of its presets, although none of them has the text in its own
    // name.
    tree->setModeFilter(0, QVariant());
    tree->ApplyFilter("brick wall"); // a category
    EXPECT_EQ(visiblePresets(*tree).size(), 6);
    tree->ApplyFilter(QString());

    // Stepping chooses the next preset and loads it.
    tree->setModeFilter(keys::FilterMode, fourCC("lubW"));
    QSignalSpy undo(tree.get(), &SettingsTreeWidget::AddUndoStep);
    // Nothing has been chosen yet, so the first step takes Concrete Blocks and the second Dark
    // Clinker; the step back then returns to Concrete Blocks.
    tree->movetoNextSetting();
    tree->movetoNextSetting();
    EXPECT_EQ(parameterText(m_host.general->currentParameters(), keys::SettingName), "Dark Clinker");
    tree->movetoPreviousSetting();
    EXPECT_EQ(parameterText(m_host.general->currentParameters(), keys::SettingName), "Concrete Blocks");
    // Two steps forward and one back, each of which loads a preset and asks for its own undo step.
    EXPECT_EQ(undo.count(), 3);
    EXPECT_TRUE(tree->HasSetting("Brick Wall", "Dark Clinker"));
    // A beginning of a name is not enough: HasSetting wants the whole name.
    EXPECT_FALSE(tree->HasSetting("Brick Wall", "Dark"));
}

TEST_F(SettingsTreeTest, SavedPresetReadsBackAndRecentlyUsedIsListedNewestFirst) {
    auto tree = filledTree(SettingsTreeWidget::UserPresets);
    // The order matters to other tests too, which reach the user presets through index 1.
    ASSERT_EQ(tree->topLevelItemCount(), 2);
    EXPECT_EQ(tree->topLevelItem(0)->text(0), "Recently Used");
    EXPECT_EQ(tree->topLevelItem(1)->text(0), "User Presets");

    ASSERT_TRUE(applySettingByName(*m_host.general, "Brick Wall"));
    // Created after the first fill, so that the count below belongs to the save alone.
    QSignalSpy changed(tree.get(), &SettingsTreeWidget::SettingsChanged);
    // Takes the name and category from the scripted dialog, not from the brick setting just
    // applied.
    tree->onSaveCurrentSetting();
    waitForFill(*tree);
    const QString path = userFolder() + "/Stuff__Mine.f1s";
    ASSERT_TRUE(QFileInfo::exists(path));
    EXPECT_EQ(changed.count(), 1);
    ParameterMap read;
    bool c = false;
    ASSERT_TRUE(readPresetFileHook(path, read, c));
    const ParameterMap saved = m_host.general->savableParameters();
    for (auto it = saved.constBegin(); it != saved.constEnd(); ++it) {
        // Left out are the keys that say which preset the settings belong to and whether they were
        // changed. Every other savable value has to come back from the file unaltered.
        if (it.key() != keys::SettingName && it.key() != keys::SettingCategory &&
            it.key() != keys::SettingModified && it.key() != keys::UserSetting) {
            EXPECT_EQ(read.value(it.key()), it.value()) << it.key();
        }
    }
    EXPECT_TRUE(tree->HasSetting("Stuff", "Mine"));

    // Saving under the same name asks; "no" leaves the file.
    const QByteArray before = [&] {
        QFile f(path);
        f.open(QIODevice::ReadOnly);
        return f.readAll();
    }();
    answers.confirmAnswer = false;
    // Makes the live setting differ from the file. Without this a save that ignored the "no" could
    // write the same bytes and go unnoticed.
    m_host.general->currentParameters().insert(keys::SettingDescription, QString("would change the file"));
    tree->onSaveCurrentSetting();
    // One question in total: the first save met no existing file and therefore asked nothing.
    EXPECT_EQ(answers.questions.size(), 1);
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), before);

    // This way of saving takes the name from the current parameters and lists the preset under
    // Recently Used. Two names are needed to see the order.
    for (const char* name : {"First", "Second"}) {
        m_host.general->currentParameters().insert(keys::SettingName, QString(name));
        tree->SaveCurrentSetting(true);
        waitForFill(*tree);
        QThread::msleep(15); // distinct file times
    }
    // The list has to match exactly, so Mine, saved the ordinary way before, may not appear in it.
    EXPECT_EQ(childTexts(tree->topLevelItem(0)), (QStringList{"Second", "First"}));
}

TEST_F(SettingsTreeTest, DeleteAsksAndRemovesUserPresetsOnly) {
    const QString path = writeUserPreset("Stuff", "Mine");
    auto user = filledTree(SettingsTreeWidget::UserPresets);
    // Deleting acts on the current item, so the preset is made current first. After the refusal it
    // is still current, and the second call needs no new choice.
    user->setCurrentItem(user->itemForPath(path));
    answers.confirmAnswer = false;
    EXPECT_FALSE(user->onDeleteSetting());
    EXPECT_TRUE(QFileInfo::exists(path));
    answers.confirmAnswer = true;
    EXPECT_TRUE(user->onDeleteSetting());
    EXPECT_FALSE(QFileInfo::exists(path));

    auto factory = filledTree(SettingsTreeWidget::FactoryPresets);
    const QString fpath = factoryFolder() + "/Brick Wall__Dark Clinker.f1s";
    factory->setCurrentItem(factory->itemForPath(fpath));
    // The scripted answer is still "yes" here, so the refusal comes from the tree itself and not
    // from the user.
    EXPECT_FALSE(factory->onDeleteSetting());
    EXPECT_TRUE(QFileInfo::exists(fpath));
}

TEST_F(SettingsTreeTest, CachesAreWrittenReadAndNeverTrustedOverTheFiles) {
    writeUserPreset("Stuff", "Mine");
    auto first = filledTree(SettingsTreeWidget::UserPresets);
    // No cache exists yet, so the first tree has to read the files; it writes the cache by the
    // time its fill is reported.
    EXPECT_FALSE(first->catalog().fromCache);
    ASSERT_TRUE(QFileInfo::exists(cacheFile(false)));
    auto factory = filledTree(SettingsTreeWidget::FactoryPresets);
    // Each kind of tree has a cache file of its own, so filling this one leaves the user cache to
    // the next step.
    ASSERT_TRUE(QFileInfo::exists(cacheFile(true)));

    auto second = filledTree(SettingsTreeWidget::UserPresets);
    EXPECT_TRUE(second->catalog().fromCache);
    // A catalog from the cache has to be indistinguishable from one read from the files.
    EXPECT_EQ(second->catalog().entries, first->catalog().entries);

    // A new file makes the cache stale; damage makes it unreadable.
    writeUserPreset("Stuff", "Other");
    auto third = filledTree(SettingsTreeWidget::UserPresets);
    EXPECT_FALSE(third->catalog().fromCache);
    EXPECT_TRUE(third->HasSetting("Stuff", "Other"));
    QFile cache(cacheFile(false));
    ASSERT_TRUE(cache.open(QIODevice::WriteOnly | QIODevice::Truncate));
    // The opening tag is cut off before its closing bracket, so no XML reader can accept the file.
    cache.write("<presetCache version=\"1\"");
    // Closing writes out the buffered bytes, so that the next tree meets the damaged file.
    cache.close();
    auto fourth = filledTree(SettingsTreeWidget::UserPresets);
    EXPECT_FALSE(fourth->catalog().fromCache);
    // Compared with the third tree, not the first, because the folder has held two presets since
    // then.
    EXPECT_EQ(fourth->catalog().entries, third->catalog().entries);
}

TEST_F(SettingsTreeTest, ManyPresetsFillWhileTheEventLoopRuns) {
    ParameterMap map = m_host.general->savableParameters();
    // Four-digit numbers keep the names distinct and in order. The remainder spreads them over
    // nine categories: Preset 0010 goes to Set 1, and Set 0 gets 112 presets against 111 in each
    // of the others.
    for (int i = 0; i < 1000; ++i) {
        const QString name = QString("Preset %1").arg(i, 4, 10, QChar('0'));
        map.insert(keys::LanguageNames, QVariantMap{{"en-us", name}});
        map.insert(keys::LanguageCategories, QVariantMap{{"en-us", QString("Set %1").arg(i % 9)}});
        ASSERT_TRUE(
            writePresetFile(userFolder() + QString("/Set %1__").arg(i % 9) + name + ".f1s", map, "Lustrane"));
    }
    // Built by hand because filledTree would return only after the fill, too late to watch it.
    SettingsTreeWidget tree(SettingsTreeWidget::UserPresets, false, m_host.general);
    int ticks = 0;
    QTimer ticker;
    QObject::connect(&ticker, &QTimer::timeout, [&] { ++ticks; });
    // The timer lives in the same thread as the tree, so it can tick only if control returns to
    // the event loop.
    ticker.start(1);
    QSignalSpy filled(&tree, &SettingsTreeWidget::filled);
    tree.LoadSettingsFolder(kFolderName);
    // Loading has to return before the work is done; otherwise the wait below would miss the
    // signal.
    EXPECT_TRUE(tree.isFilling());
    // A thousand files take a while under a sanitizer on a busy machine.
    ASSERT_TRUE(filled.wait(50000));
    EXPECT_GT(ticks, 0) << "the event loop did not run while the tree filled";
    EXPECT_EQ(tree.catalog().entries.size(), 1000);
}

TEST_F(SettingsTreeTest, MalformedUserPresetsAreNamedOnceAndLeftAlone) {
    writeUserPreset("Stuff", "Good");
    // Four kinds of damage: text that ends inside a tag, a format version that is not accepted, a
    // key id that is not a number, and an empty file.
    const struct {
        const char* file;
        QByteArray bytes;
    } cases[] = {
        {"Truncated.f1s", "<?xml version=\"1.0\"?><setting vtxml_version=\"1\"><languages><lang"},
        {"Version.f1s",
         "<setting vtxml_version=\"3\"><languages><lang locale=\"en_us\" name=\"V\"/></languages>"
         "<parameters/></setting>"},
        {"Keyid.f1s",
         "<setting vtxml_version=\"1\"><languages><lang locale=\"en_us\" name=\"K\"/></languages>"
         "<parameters><param keyid=\"x1\">1</param></parameters></setting>"},
        {"Zero.f1s", ""},
    };
    for (const auto& c : cases) {
        QFile f(userFolder() + "/" + c.file);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(c.bytes);
    }
    auto tree = filledTree(SettingsTreeWidget::UserPresets);
    // The four files share one notice instead of raising one each. The size is asserted because
    // first() below needs an entry.
    ASSERT_EQ(answers.notices.size(), 1);
    for (const auto& c : cases) {
        EXPECT_TRUE(answers.notices.first().contains(c.file)) << c.file;
        QFile f(userFolder() + "/" + c.file);
        ASSERT_TRUE(f.open(QIODevice::ReadOnly));
        // Reading must neither repair nor remove a file it cannot understand.
        EXPECT_EQ(f.readAll(), c.bytes) << c.file;
    }
    // The damaged neighbours do not keep a readable preset out of the tree.
    EXPECT_TRUE(tree->HasSetting("Stuff", "Good"));
}

TEST_F(SettingsTreeTest, SelectingWhileFillingWaitsForTheFillAndAMissingPresetIsReported) {
    SettingsTreeWidget tree(SettingsTreeWidget::FactoryPresets, false, m_host.general);
    QSignalSpy selected(&tree, &SettingsTreeWidget::SettingSelected);
    QSignalSpy filled(&tree, &SettingsTreeWidget::filled);
    tree.LoadSettingsFolder(kFolderName);
    // Asked for while the fill is still running, so the request has to be kept until the items
    // exist.
    tree.SelectSetting("Brick Wall", "Dark Clinker");
    ASSERT_TRUE(filled.wait(60000));
    EXPECT_EQ(selected.count(), 1);
    EXPECT_EQ(tree.selectedPath(), factoryFolder() + "/Brick Wall__Dark Clinker.f1s");

    tree.PopulateList();
    // The same route during a second fill, this time for a preset that will not turn up: the user
    // is told, and the selection signal stays at its earlier count of one.
    tree.SelectSetting("Brick Wall", "No Such Preset");
    ASSERT_TRUE(filled.wait(60000));
    EXPECT_EQ(answers.notices.size(), 1);
    EXPECT_TRUE(answers.notices.first().contains("No Such Preset"));
    EXPECT_EQ(selected.count(), 1);
}

TEST_F(SettingsTreeTest, PropertiesAreReadOnlyForFactoryPresetsAndRenameUserPresets) {
    auto factory = filledTree(SettingsTreeWidget::FactoryPresets);
    const QString fpath = factoryFolder() + "/Brick Wall__Dark Clinker.f1s";
    // Reading inside a lambda closes the file again before the tree works on it.
    const QByteArray fbytes = [&] {
        QFile f(fpath);
        f.open(QIODevice::ReadOnly);
        return f.readAll();
    }();
    factory->setCurrentItem(factory->itemForPath(fpath));
    // The script accepts the edit, so the factory file can stay unchanged only if the tree itself
    // refuses to write.
    answers.editAnswer = true;
    // The values are name, category and description, in that order.
    answers.edited = {"Changed", "Brick Wall", "x"};
    factory->showProperties();
    EXPECT_TRUE(answers.lastReadOnly);
    QFile f(fpath);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), fbytes);

    const QString path = writeUserPreset("Stuff", "Mine");
    auto user = filledTree(SettingsTreeWidget::UserPresets);
    user->setCurrentItem(user->itemForPath(path));
    answers.edited = {"Renamed", "Other", "A description"};
    user->showProperties();
    // Renaming writes Other__Renamed.f1s, removes the old file and refills the tree, so the items
    // can be checked only after the fill.
    waitForFill(*user);
    EXPECT_FALSE(answers.lastReadOnly);
    EXPECT_FALSE(QFileInfo::exists(path));
    EXPECT_TRUE(user->HasSetting("Other", "Renamed"));
    PresetProperties p;
    ASSERT_TRUE(readPresetProperties(userFolder() + "/Other__Renamed.f1s", "en-us", p));
    EXPECT_EQ(p.description, "A description");
}

TEST_F(SettingsTreeTest, ExportAndImportThroughTheTrees) {
    auto factory = filledTree(SettingsTreeWidget::FactoryPresets);
    const QString a = factoryFolder() + "/Brick Wall__Dark Clinker.f1s";
    const QString b = factoryFolder() + "/Brick Wall__Old Red Brick.f1s";
    // Export works on the selection, which may hold several items, so both are marked as selected
    // instead of being made current.
    factory->itemForPath(a)->setSelected(true);
    factory->itemForPath(b)->setSelected(true);
    answers.exportFolder = m_dir.path() + "/exported";
    QDir().mkpath(answers.exportFolder);
    factory->exportSelected();
    // QDir sorts by name unless told otherwise, which makes the list comparable; naming no filter
    // also shows that nothing else was written.
    EXPECT_EQ(QDir(answers.exportFolder).entryList(QDir::Files),
              (QStringList{"Brick Wall__Dark Clinker.f1s", "Brick Wall__Old Red Brick.f1s"}));

    // Added only after the exported folder was listed, so it does not disturb that check.
    const QString bad = m_dir.path() + "/exported/Broken.f1s";
    QFile broken(bad);
    ASSERT_TRUE(broken.open(QIODevice::WriteOnly));
    broken.write("not a preset");
    broken.close();
    auto user = filledTree(SettingsTreeWidget::UserPresets);
    QSignalSpy changed(user.get(), &SettingsTreeWidget::SettingsChanged);
    // A good and a bad file go in together: the bad one is named in a notice and the good one
    // still arrives.
    user->importFiles({answers.exportFolder + "/Brick Wall__Dark Clinker.f1s", bad});
    waitForFill(*user);
    ASSERT_EQ(answers.notices.size(), 1);
    EXPECT_TRUE(answers.notices.first().contains("Broken.f1s"));
    EXPECT_EQ(QDir(userFolder()).entryList({"*.f1s"}, QDir::Files),
              QStringList{"Brick Wall__Dark Clinker.f1s"});
    // The signal is sent once for the import as a whole.
    EXPECT_EQ(changed.count(), 1);
    EXPECT_TRUE(user->HasSetting("Brick Wall", "Dark Clinker"));
}

// The questions name presets as the user knows them, never by their files, and say what they do.
TEST_F(SettingsTreeTest, QuestionsSpeakOfPresetsNotFiles) {
    const QString mine = writeUserPreset("Mine", "Renamed Brick");
    // The copy lies outside the user folder but carries the same category and name as the preset
    // inside, which is what makes the import clash.
    const QString elsewhere = m_dir.path() + "/Mine__Renamed Brick.f1s";
    ASSERT_TRUE(QFile::copy(mine, elsewhere));
    auto user = filledTree(SettingsTreeWidget::UserPresets);
    answers.clash = ClashAnswer::Skip;
    user->importFiles({elsewhere});
    waitForFill(*user);
    EXPECT_EQ(answers.clashes, QStringList{"Mine, Renamed Brick"});

    // The dialogs themselves: saving and renaming are told apart.
    PresetQuestions dialogs;
    QStringList titles;
    QTimer closer;
    // The dialogs block in an event loop of their own. The timer fires inside that loop, notes the
    // title and closes the dialog, without which the calls below would not return.
    QObject::connect(&closer, &QTimer::timeout, [&] {
        if (QWidget* dialog = QApplication::activeModalWidget()) {
            titles << dialog->windowTitle();
            dialog->close();
        }
    });
    closer.start(10);
    QString name = "Renamed Brick", category = "Mine";
    // Closing the window counts as cancelling, hence false.
    EXPECT_FALSE(dialogs.askNameAndCategory(nullptr, name, category));
    EXPECT_FALSE(dialogs.askNewName(nullptr, name, category));
    EXPECT_EQ(titles, (QStringList{"Save Preset", "Rename Preset"}));
}

// An undo step that is the preset selects it; one that is modified selects nothing.
TEST_F(SettingsTreeTest, OnlyAnUnmodifiedStepKeepsItsPresetHighlighted) {
    auto factory = filledTree(SettingsTreeWidget::FactoryPresets);
    PresetSelection selection;
    selection.setTrees(factory.get(), nullptr, nullptr);
    // The step is a copy, so the host's own parameters stay as they are while it is made to name a
    // factory preset.
    ParameterMap step = m_host.general->currentParameters();
    step.insert(keys::UserSetting, false);
    step.insert(keys::SettingCategory, QStringLiteral("Brick Wall"));
    step.insert(keys::SettingName, QStringLiteral("Dark Clinker"));
    // The second argument says whether the setting was modified since the preset was loaded.
    selection.select(step, false);
    const QTreeWidgetItem* preset = factory->itemForPath(factoryFolder() + "/Brick Wall__Dark Clinker.f1s");
    ASSERT_TRUE(preset);
    EXPECT_EQ(factory->currentItem(), preset);
    EXPECT_TRUE(preset->isSelected());
    selection.select(step, true);
    // Both the current item and the selection have to be cleared, since Qt keeps them apart.
    EXPECT_EQ(factory->currentItem(), nullptr);
    EXPECT_TRUE(factory->selectedItems().isEmpty());
}

TEST_F(SettingsTreeTest, DropsMoveUserPresetsAndCopyEverythingElse) {
    const QString mine = writeUserPreset("Stuff", "Mine");
    writeUserPreset("Other", "Theirs");
    auto user = filledTree(SettingsTreeWidget::UserPresets);
    QTreeWidgetItem* other = childNamed(user->topLevelItem(1), "Other");
    ASSERT_TRUE(other);

    // A user preset onto another category: moved.
    auto* move = new QMimeData;
    // Within the program a preset travels as its file path in UTF-8 under the tree's own mime
    // type.
    move->setData(SettingsTreeWidget::kMimeType, mine.toUtf8());
    drop(*user, move, other);
    waitForFill(*user);
    EXPECT_FALSE(QFileInfo::exists(mine));
    EXPECT_TRUE(QFileInfo::exists(userFolder() + "/Other__Mine.f1s"));

    // A factory preset: copied, the factory file stays.
    const QString factory = factoryFolder() + "/Brick Wall__Yellow Stock.f1s";
    auto* copy = new QMimeData;
    copy->setData(SettingsTreeWidget::kMimeType, factory.toUtf8());
    // The fill after the first drop builds the items anew, so the category has to be looked up
    // again instead of using the old pointer.
    other = childNamed(user->topLevelItem(1), "Other");
    drop(*user, copy, other);
    waitForFill(*user);
    EXPECT_TRUE(QFileInfo::exists(factory));
    EXPECT_TRUE(user->HasSetting("Other", "Yellow Stock"));

    // Files from outside: imported.
    auto* files = new QMimeData;
    files->setUrls({QUrl::fromLocalFile(factoryFolder() + "/Brick Wall__Concrete Blocks.f1s")});
    // Dropped on the root, not on a category, so the preset keeps its own category, Brick Wall.
    drop(*user, files, user->topLevelItem(1));
    waitForFill(*user);
    EXPECT_TRUE(user->HasSetting("Brick Wall", "Concrete Blocks"));
    EXPECT_TRUE(QFileInfo::exists(factoryFolder() + "/Brick Wall__Concrete Blocks.f1s"));
    // A drop event only points to its mime data and does not delete it, so the test does.
    delete move;
    delete copy;
    delete files;
}

TEST_F(SettingsTreeTest, HoverAndExpandAskForPreviews) {
    auto tree = filledTree(SettingsTreeWidget::FactoryPresets);
    QSignalSpy hover(tree.get(), &SettingsTreeWidget::HoveringOverSetting);
    QSignalSpy render(tree.get(), &SettingsTreeWidget::RequestingRenderingOfSettings);
    QTreeWidgetItem* bricks = childNamed(tree->topLevelItem(0), "Brick Wall");
    bricks->setExpanded(true);
    // Opening the category asks once for all six presets together, not once for each.
    ASSERT_EQ(render.count(), 1);
    EXPECT_EQ(render.first().first().toStringList().size(), 6);

    emit tree->itemEntered(bricks->child(1), 0);
    emit tree->itemEntered(bricks->child(1), 0); // the same item: once
    emit tree->itemEntered(bricks, 0);           // a category: no preset
    QEvent leave(QEvent::Leave);
    QCoreApplication::sendEvent(tree.get(), &leave);
    // Four events give two signals: one with the preset's path and one with an empty path.
    // Entering the same item again adds nothing, and the category and the leave event together add
    // only the one that clears the preview.
    ASSERT_EQ(hover.count(), 2);
    EXPECT_EQ(hover[0].first().toString(),
              bricks->child(1)->data(0, SettingsTreeWidget::kPathRole).toString());
    EXPECT_EQ(hover[1].first().toString(), QString());
}
