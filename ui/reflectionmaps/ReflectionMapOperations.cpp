/*
 * Carries out what the user does with library maps: import, delete, edit, export, and copying a
 * factory map to the user half. The context menu and the methods for the selected map lead to the
 * same handlers, which take their item from m_contextItem and find its map by the file name in the
 * item's Qt::UserRole data. Questions and messages go through reflectionMapQuestions(). Import,
 * delete and the factory copy change the files first, then the cache and last the trees, so a
 * failure on disk leaves cache and trees as they were.
 */
#include "ui/reflectionmaps/ReflectionMapOperations.h"

#include "app/BaseGraphicsApplication.h"

#include "ui/reflectionmaps/ReflectionMapQuestions.h"
#include "ui/reflectionmaps/ReflectionMapTreeWidget.h"

#include <QContextMenuEvent>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMenu>
#include <QSettings>
#include <QStandardPaths>
#include <QUuid>

namespace lustrane {

namespace {

using Notice = ReflectionMapQuestions::Notice;

// The folder a file dialog opens in: the one used last, else the documents folder, else home;
// only one that exists (the dialog would take a missing one's last part for a file name).
QString rememberedFolder(const char* key) {
    QSettings settings;
    settings.beginGroup(QStringLiteral("ReflectionMaps"));
    // The remembered folder goes first so that it wins over the documents folders. A key that was
    // never stored gives an empty text, which the loop skips.
    QStringList candidates{settings.value(QString::fromLatin1(key), QString()).toString()};
    candidates += QStandardPaths::standardLocations(QStandardPaths::DocumentsLocation);
    for (const QString& folder : candidates)
        if (!folder.isEmpty() && QFileInfo(folder).isDir())
            return folder;
    return QDir::homePath();
}

void rememberFolder(const char* key, const QString& folder) {
    QSettings settings;
    settings.beginGroup(QStringLiteral("ReflectionMaps"));
    settings.setValue(QString::fromLatin1(key), folder);
}

QString suffixOf(const QString& fileName) {
    const int dot = fileName.lastIndexOf(QLatin1Char('.'));
    return dot < 0 ? QString() : fileName.mid(dot + 1);
}

} // namespace

bool isDescriptionInFolder(const QString& path, const QString& folder) {
    const QFileInfo info(path);
    if (folder.isEmpty() || info.isSymLink() || !info.isFile() ||
        !info.fileName().endsWith(QLatin1String(".f1s"), Qt::CaseInsensitive))
        return false;
    // Canonical paths resolve links and "..", so two spellings of the same folder match. A file in
    // a sub-folder does not match, as its direct parent is compared. A folder that does not exist
    // has an empty canonical path and so matches nothing.
    return QFileInfo(info.absolutePath()).canonicalFilePath() == QFileInfo(folder).canonicalFilePath();
}

// Takes info by value and returns the completed copy; the caller must look at its valid flag,
// which is false when the name is empty, the image is unusable or the copy fails.
ReflectionMapInfo addMapToUserLibrary(const QString& image, ReflectionMapInfo info) {
    const QString folder = reflectionMapFolder(true);
    const QFileInfo source(image);
    if (folder.isEmpty() || info.name.isEmpty() || source.isSymLink() || !source.isFile() ||
        !reflectionMapImageProblem(source.absolutePath(), source.fileName()).isEmpty()) {
        info.valid = false;
        return info;
    }
    const QString uuid = QUuid::createUuid().toString();
    // The image gets a new UUID name and keeps its suffix, so importing two files called
    // "Gold.jpg" gives two separate maps.
    const QString mapFile = uuid + QLatin1Char('.') + suffixOf(source.fileName());
    // The image is copied before its description is written, so a failed copy leaves no
    // description that names a missing file.
    if (!copyFileSafely(source.absoluteFilePath(), folder + mapFile)) {
        info.valid = false;
        return info;
    }
    info.mapFile = mapFile;
    info.descriptionPath = folder + uuid + QStringLiteral(".f1s");
    info.valid = true;
    return writeMapDescription(info);
}

bool exportMapImage(const ReflectionMapInfo& info, bool userHalf, const QString& folder,
                    QString& targetPath) {
    const QString source = mapFileInFolder(reflectionMapFolder(userHalf), info.mapFile);
    // Category "Metal" and name "Gold" for a map file ending in ".jpg" give "Metal - Gold.jpg", a
    // form that mapNameFromFileName takes apart again on import. Without a category it is
    // "Gold.jpg".
    const QString name = (info.category.isEmpty() ? QString() : info.category + QStringLiteral(" - ")) +
                         info.name + QLatin1Char('.') + suffixOf(info.mapFile);
    // Set before the checks, because the caller names this path in its message on failure as well.
    targetPath = QFileInfo(QDir(folder).absolutePath() + QLatin1Char('/') + name).absoluteFilePath();
    // A category or name with a separator would put the copy somewhere else.
    if (source.isEmpty() || folder.isEmpty() || !isPlainMapFileName(name))
        return false;
    return copyFileSafely(QFileInfo(source).absoluteFilePath(), targetPath);
}

bool ReflectionMapTreeWidget::ImportMap() {
    ReflectionMapQuestions& questions = reflectionMapQuestions();
    const QString file = questions.chooseImportFile(this, rememberedFolder("Import Folder"));
    if (file.isEmpty())
        return false;
    const QFileInfo chosen(file);
    // Remembered as soon as a file is chosen, so the next dialog opens there even if this import
    // is cancelled later.
    rememberFolder("Import Folder", chosen.absolutePath());
    // A damaged JPEG still gives a map (its lost rows grey), as a damaged input still renders: say so.
    const QString damage = reflectionMapImageDamage(chosen.absoluteFilePath());
    if (!damage.isEmpty())
        questions.notice(this, Notice::Warning, damage);
    ReflectionMapInfo info;
    // These are proposals that editMap then puts before the user. A file name without a "-" leaves
    // the category empty.
    mapNameFromFileName(chosen.fileName(), info.name, info.category);
    // Holds the original file name while the questions are asked; addMapToUserLibrary replaces it
    // with the UUID name.
    info.mapFile = chosen.fileName();
    if (!questions.editMap(this, info))
        return false;
    info.valid = true;
    const ReflectionMapInfo stored = addMapToUserLibrary(file, info);
    if (!stored.valid) {
        questions.notice(this, Notice::Warning, tr("The reflection map could not be imported."));
        return false;
    }
    // Keyed by the stored name rather than the chosen one, since lookups go by the image's name in
    // the library.
    mapCache().insert(stored.mapFile, stored);
    rebuildAllUserTrees(false);
    return true;
}

bool ReflectionMapTreeWidget::DeleteSelectedMap() {
    const QList<QTreeWidgetItem*> selected = selectedItems();
    if (selected.isEmpty())
        return false;
    // onDeleteSetting works on m_contextItem, which the context menu otherwise sets, so the
    // selected item is put there first. Of several selected items the first is used.
    m_contextItem = selected.first();
    return onDeleteSetting();
}

void ReflectionMapTreeWidget::EditSelectedMap() {
    const QList<QTreeWidgetItem*> selected = selectedItems();
    if (selected.isEmpty())
        return;
    m_contextItem = selected.first();
    onEditSetting();
}

void ReflectionMapTreeWidget::ExportSelectedMap() {
    const QList<QTreeWidgetItem*> selected = selectedItems();
    if (selected.isEmpty())
        return;
    m_contextItem = selected.first();
    onExportSetting();
}

bool ReflectionMapTreeWidget::onDeleteSetting() {
    if (!m_contextItem)
        return false;
    ReflectionMapQuestions& questions = reflectionMapQuestions();
    const QString fileName = m_contextItem->data(0, Qt::UserRole).toString();
    // A copy, so name and paths stay usable after the cache entry is removed further down.
    const ReflectionMapInfo info = lookupMap(*this, fileName);
    // Factory maps are never deleted, whatever asks.
    if (!info.valid || !isUserTree()) {
        questions.notice(this, Notice::Critical, tr("Unable to load Reflection Map for deletion."));
        return false;
    }
    if (!questions.confirm(
            this,
            tr("Are you sure you want to delete '%1'? This operation cannot be undone.").arg(info.name)))
        return false;
    // Only plain files directly inside the user map folder are removed.
    const QString folder = mapFolderPath();
    const QString image = mapFileInFolder(folder, info.mapFile);
    // Either path outside the folder: nothing is removed at all.
    const bool safe = !image.isEmpty() && isDescriptionInFolder(info.descriptionPath, folder);
    const bool imageRemoved = safe && QFile::remove(image);
    const bool descriptionRemoved = safe && QFile::remove(info.descriptionPath);
    if (!imageRemoved || !descriptionRemoved) {
        questions.notice(
            this, Notice::Critical,
            tr("The reflection map could not be deleted.\n Please make sure it is writable and that "
               "is not opened by another process."));
        return false;
    }
    // Reached only once both files are gone, so a failed deletion keeps its cache entry.
    mapCache().remove(info.mapFile);
    // Looks for a neighbour to select while the deleted item is still in the tree. With maps A, B
    // and C, deleting B moves on to C; when there is no next item, as for C, the previous one is
    // tried. If neither moves the selection, the map had no neighbour.
    QTreeWidgetItem* before = currentItem();
    movetoNextSetting();
    if (currentItem() == before)
        movetoPreviousSetting();
    QTreeWidgetItem* after = currentItem();
    // The file name is read before the rebuild, so the neighbour is found again by name and not
    // through an item pointer that may no longer be valid.
    const QString neighbour = after ? after->data(0, Qt::UserRole).toString() : QString();
    rebuildAllUserTrees(false);
    // Compares addresses only and does not touch the items, which matters after a rebuild.
    if (before == after) {
        emit SelectionRemoved();
        // Forgets the remembered item and file together, so that neither still points to the
        // deleted map.
        m_remembered = nullptr;
        m_rememberedFile.clear();
    } else {
        showFound(neighbour);
    }
    return true;
}

void ReflectionMapTreeWidget::onEditSetting() {
    if (!m_contextItem)
        return;
    ReflectionMapQuestions& questions = reflectionMapQuestions();
    const QString fileName = m_contextItem->data(0, Qt::UserRole).toString();
    ReflectionMapInfo info = lookupMap(*this, fileName);
    // Factory maps are refused here too, and so is a description outside the map folder, because
    // the edit writes to that very path.
    if (!info.valid || !isUserTree() || !isDescriptionInFolder(info.descriptionPath, mapFolderPath())) {
        questions.notice(this, Notice::Critical, tr("Unable to load Reflection Map for edit."));
        return;
    }
    // The dialog works on a local copy, so cancelling leaves the cache and the description file
    // unchanged.
    if (!questions.editMap(this, info))
        return;
    info.valid = true;
    // Stored under the name the item carried, so the entry being edited is replaced and no second
    // one appears.
    mapCache().insert(fileName, info);
    writeMapDescription(info);
    rebuildAllUserTrees(false);
    if (!info.mapFile.isEmpty())
        showFound(info.mapFile);
}

void ReflectionMapTreeWidget::onExportSetting() {
    if (!m_contextItem)
        return;
    ReflectionMapQuestions& questions = reflectionMapQuestions();
    const ReflectionMapInfo info = lookupMap(*this, m_contextItem->data(0, Qt::UserRole).toString());
    // Unlike deleting and editing, exporting is open to both halves, as it only reads from the
    // library.
    if (!info.valid) {
        questions.notice(this, Notice::Critical, tr("Unable to load Reflection Map for export."));
        return;
    }
    const QString folder = questions.chooseExportFolder(this, rememberedFolder("Export Folder"));
    if (folder.isEmpty())
        return;
    rememberFolder("Export Folder", folder);
    QString target;
    // target is filled in on failure too, so either message can show the full path.
    if (exportMapImage(info, isUserTree(), folder, target))
        questions.notice(this, Notice::Information,
                         tr("The reflection map was exported successfully to %1.").arg(target));
    else
        questions.notice(
            this, Notice::Warning,
            tr("The reflection map could not be exported. Please ensure that %1 does not already "
               "exist.")
                .arg(target));
}

void ReflectionMapTreeWidget::onSaveAFactorySetting() {
    if (!m_contextItem)
        return;
    const QString fileName = m_contextItem->data(0, Qt::UserRole).toString();
    if (fileName.isEmpty() || !mapCache().contains(fileName))
        return;
    const ReflectionMapInfo info = mapCache().value(fileName);
    const QString userFolder = reflectionMapFolder(true);
    const QString image = mapFileInFolder(mapFolderPath(), fileName);
    bool copied = false;
    QString descriptionPath;
    if (!userFolder.isEmpty() && !image.isEmpty()) {
        BaseGraphicsApplication::makePath(userFolder);
        // The image keeps its file name because the description is copied unchanged and names it
        // that way. As copyFileSafely refuses an existing target, saving the same map a second
        // time ends in the notice below.
        const bool imageCopied = copyFileSafely(image, userFolder + fileName);
        // The description can take a new UUID name, since nothing in the copied text depends on
        // what its own file is called.
        descriptionPath = userFolder + QUuid::createUuid().toString() + QStringLiteral(".f1s");
        const bool descriptionCopied = isDescriptionInFolder(info.descriptionPath, mapFolderPath()) &&
                                       copyFileSafely(info.descriptionPath, descriptionPath);
        copied = imageCopied && descriptionCopied;
    }
    if (!copied) {
        reflectionMapQuestions().notice(this, Notice::Critical,
                                        tr("The reflection map could not be copied."));
        return;
    }
    // Goes to userMapCache() by name, because this map was looked up in the tree's own cache and
    // the copy belongs to the user half. This constructor also marks the info as valid.
    userMapCache().insert(
        fileName, ReflectionMapInfo(info.category, info.name, info.description, fileName, descriptionPath));
    rebuildAllUserTrees(false);
}

void ReflectionMapTreeWidget::contextMenuEvent(QContextMenuEvent* event) {
    m_contextItem = itemAt(event->pos());
    // Items without a file name in their data stand for no map and get no menu.
    if (!m_contextItem || !m_contextItem->data(0, Qt::UserRole).isValid()) {
        m_contextItem = nullptr;
        return;
    }
    QMenu menu(this);
    if (isUserTree()) {
        menu.addAction(tr("Delete"), this, &ReflectionMapTreeWidget::onDeleteSetting);
        menu.addAction(tr("Export"), this, &ReflectionMapTreeWidget::onExportSetting);
        menu.addSeparator();
        menu.addAction(tr("Edit Name or Category, or Description"), this,
                       &ReflectionMapTreeWidget::onEditSetting);
    } else {
        menu.addAction(tr("Save to User Reflection Maps"), this,
                       &ReflectionMapTreeWidget::onSaveAFactorySetting);
    }
    // exec() returns after the menu has closed and the chosen handler has run, so m_contextItem is
    // valid for the handler and can be cleared afterwards. Left set, it could point to an item
    // that a rebuild has removed.
    menu.exec(event->globalPos());
    m_contextItem = nullptr;
}

} // namespace lustrane
