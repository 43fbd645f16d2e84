/*
 * Shows the presets of one folder as a tree of categories, and applies, saves, renames, deletes,
 * imports, exports and drags them. PopulateList() starts a thread that reads the folder;
 * fillFinished() takes over its catalogue and rebuildItems() makes the items from it. A preset
 * item holds its file's path and its index in m_catalog, so items and catalogue must be replaced
 * together. Operations that change files work on the paths and then start a new fill instead of
 * editing the items. A selection asked for during a fill waits until the new items exist.
 */
#include "ui/presets/SettingsTreeWidget.h"

#include "filter/FilterEnvironment.h"
#include "filter/GeneralFilter.h"
#include "filter/ParameterKeys.h"
#include "filter/ParameterMap.h"
#include "filter/PresetReaders.h"
#include "filter/ProductNames.h"
#include "filter/SettingsFolders.h"
#include "presets/PresetCacheThread.h"
#include "presets/PresetFiles.h"
#include "presets/PresetWriter.h"
#include "ui/common/KeyClaims.h"
#include "ui/presets/PresetQuestions.h"

#include <QContextMenuEvent>
#include <QDir>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFileInfo>
#include <QKeyEvent>
#include <QMenu>
#include <QMimeData>
#include <QUrl>

#include <algorithm>

namespace lustrane {

const char* const SettingsTreeWidget::kMimeType = "vantroke/setting";

namespace {

// A preset as the user knows it, "Category, Name" (as the window title writes it), rather than
// its file's path; the file's name when it cannot be read.
QString presetTitle(const QString& path, const QString& language) {
    PresetProperties p;
    if (!readPresetProperties(path, language, p) || p.name.isEmpty())
        return QFileInfo(path).completeBaseName();
    return p.category.isEmpty() ? p.name : p.category + QStringLiteral(", ") + p.name;
}

// Which catalogue entry a preset item shows.
constexpr int kEntryRole = Qt::UserRole + 1;

QString recentlyUsedRoot() {
    return QObject::tr("Recently Used");
}
QString factoryRoot() {
    return QObject::tr("Factory Presets");
}
QString userRoot() {
    return QObject::tr("User Presets");
}

// The stored path is what tells a preset from a root or a category, which have none.
bool isPresetItem(const QTreeWidgetItem* item) {
    return item && !item->data(0, SettingsTreeWidget::kPathRole).toString().isEmpty();
}

} // namespace

SettingsTreeWidget::SettingsTreeWidget(int kind, bool /*option*/, GeneralFilter* general)
    : QTreeWidget(nullptr), m_kind(kind), m_general(general) {
    setColumnCount(1);
    setHeaderHidden(true);
    // Without mouse tracking itemEntered would come only while a button is pressed, and hovering
    // would go unnoticed.
    setMouseTracking(true);
    setSelectionMode(QAbstractItemView::ExtendedSelection);
    setDragEnabled(true);
    setAcceptDrops(m_kind == UserPresets);
    setDropIndicatorShown(m_kind == UserPresets);
    setDragDropMode(m_kind == UserPresets ? QAbstractItemView::DragDrop : QAbstractItemView::DragOnly);
    setObjectName(m_kind == FactoryPresets ? QStringLiteral("factorySettingsTree")
                                           : QStringLiteral("userSettingsTree"));

    // Emits only when the path changes. A root or category gives an empty path, which ends the
    // hovering just as leaving the tree does.
    connect(this, &QTreeWidget::itemEntered, this, [this](QTreeWidgetItem* item) {
        const QString path = item ? item->data(0, kPathRole).toString() : QString();
        if (path != m_hovered) {
            m_hovered = path;
            emit HoveringOverSetting(path);
        }
    });
    // Asks for the direct children that are presets and not filtered out. Opening the user or
    // factory root asks for nothing, as its children are categories.
    connect(this, &QTreeWidget::itemExpanded, this, [this](QTreeWidgetItem* item) {
        QStringList paths;
        for (int i = 0; i < item->childCount(); ++i)
            if (isPresetItem(item->child(i)) && !item->child(i)->isHidden())
                paths << item->child(i)->data(0, kPathRole).toString();
        if (!paths.isEmpty())
            emit RequestingRenderingOfSettings(paths);
    });
    connect(this, &QTreeWidget::itemClicked, this, [this](QTreeWidgetItem* item) {
        if (isPresetItem(item))
            choose(item);
    });
    // A selection that is not empty counts as a preset because rebuildItems() makes only preset
    // items selectable.
    connect(this, &QTreeWidget::itemSelectionChanged, this,
            [this] { emit SelectionUpdated(this, !selectedItems().isEmpty()); });
}

SettingsTreeWidget::~SettingsTreeWidget() {
    delete m_thread; // waits for a fill under way
}

QString SettingsTreeWidget::language() const {
    return filterEnvironment().uiLanguage();
}

// Empty when there is no filter, no folder name yet or no settings root. PopulateList() then shows
// an empty list, and saving and importing do nothing.
QString SettingsTreeWidget::presetFolder() const {
    if (!m_general || m_folderName.isEmpty())
        return QString();
    const QString root =
        m_kind == FactoryPresets ? m_general->factorySettingsFolder() : m_general->userSettingsFolder();
    return root.isEmpty() ? QString() : root + QLatin1Char('/') + m_folderName;
}

QString SettingsTreeWidget::userFolder() const {
    return m_kind == UserPresets ? presetFolder() : QString();
}

// Both kinds keep their cache in the root of the user settings, factory presets too, under a file
// name that differs by kind.
QString SettingsTreeWidget::cachePath() const {
    const QString root = m_general ? m_general->userSettingsFolder() : QString();
    return root.isEmpty() ? QString()
                          : root + QLatin1Char('/') + presetCacheFileName(m_kind == FactoryPresets);
}

void SettingsTreeWidget::LoadSettingsFolder(const QString& folderName) {
    m_folderName = folderName;
    PopulateList();
}

void SettingsTreeWidget::SettingsPathChanged() {
    PopulateList();
}

// One fill runs at a time. Requests during a fill only set m_refillWanted, so three of them lead
// to a single further fill, which reads the folder name and language as they are by then.
void SettingsTreeWidget::PopulateList() {
    if (m_thread) {
        m_refillWanted = true;
        return;
    }
    const QString folder = presetFolder();
    if (folder.isEmpty()) {
        m_catalog = PresetCatalog();
        rebuildItems();
        emit filled();
        return;
    }
    m_thread = new PresetCacheThread(folder, cachePath(), language());
    // The thread emits finished itself while this widget lives in the GUI thread, so the call is
    // queued and the items are touched only there.
    connect(m_thread, &QThread::finished, this, &SettingsTreeWidget::fillFinished);
    m_thread->start();
}

void SettingsTreeWidget::fillFinished() {
    m_catalog = m_thread->catalog();
    delete m_thread;
    // Must be null before PopulateList() is called again below, which would otherwise take the
    // fill as still running and start none.
    m_thread = nullptr;
    // The result just read may belong to an old folder or state, so it is not shown. The filled
    // signal also waits for the later fill.
    if (m_refillWanted) {
        m_refillWanted = false;
        PopulateList();
        return;
    }
    rebuildItems();

    QStringList unread;
    for (const SkippedPreset& skipped : m_catalog.skipped)
        unread << QStringLiteral("%1 (%2)").arg(QDir::toNativeSeparators(skipped.path), skipped.reason);
    if (!unread.isEmpty())
        presetQuestions().notice(this, tr("These presets could not be read and are not listed; the files are "
                                          "left as they are:\n%1")
                                           .arg(unread.join(QLatin1Char('\n'))));
    // Comes after rebuildItems(), because SelectSetting looks for the item in the tree. A preset
    // missing even from the new catalogue is reported here, whereas SelectSetting itself would
    // just clear the selection.
    if (m_pending) {
        m_pending = false;
        if (HasSetting(m_pendingCategory, m_pendingName))
            SelectSetting(m_pendingCategory, m_pendingName);
        else
            presetQuestions().notice(
                this, tr("The preset \"%1\" of \"%2\" was not found.").arg(m_pendingName, m_pendingCategory));
    }
    emit filled();
}

// clear() destroys the items, so what was selected is remembered by path and what was open by
// text, and both are looked up again among the new items.
void SettingsTreeWidget::rebuildItems() {
    const QString selected = selectedPath();
    // The parent's text is part of the key, so that a category is not mistaken for a root of the
    // same text. A category "Portrait" in the user tree gives "User Presets/Portrait".
    const auto keyOf = [](const QTreeWidgetItem* item) {
        return item->parent() ? item->parent()->text(0) + QLatin1Char('/') + item->text(0) : item->text(0);
    };
    QStringList expanded;
    for (QTreeWidgetItemIterator it(this); *it; ++it)
        if ((*it)->isExpanded())
            expanded << keyOf(*it);
    // An empty tree means the first fill, when the roots are opened. Later fills open only what
    // was open before, so a root the user closed stays closed.
    const bool first = topLevelItemCount() == 0;
    clear();

    const auto presetItem = [this](QTreeWidgetItem* parent, int index) {
        const PresetEntry& entry = m_catalog.entries[index];
        auto* item = new QTreeWidgetItem(parent, QStringList{entry.name});
        item->setData(0, kPathRole, entry.path);
        // The index refers to m_catalog as it is now and is of no use once the next fill has
        // replaced the catalogue.
        item->setData(0, kEntryRole, index);
        item->setToolTip(0, entry.description);
        item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsDragEnabled);
        return item;
    };
    if (m_kind == UserPresets) {
        auto* recent = new QTreeWidgetItem(this, QStringList{recentlyUsedRoot()});
        recent->setFlags(Qt::ItemIsEnabled | Qt::ItemIsDropEnabled);
        QVector<int> order;
        for (int i = 0; i < m_catalog.entries.size(); ++i)
            if (m_catalog.entries[i].recentlyUsed)
                order << i;
        // Latest modified first: entries with the values 10, 30 and 20 are listed as 30, 20, 10.
        // Equal values keep their order in the catalogue.
        std::stable_sort(order.begin(), order.end(), [this](int a, int b) {
            return m_catalog.entries[a].modified > m_catalog.entries[b].modified;
        });
        for (int i : order)
            presetItem(recent, i);
    }
    auto* root = new QTreeWidgetItem(this, QStringList{m_kind == UserPresets ? userRoot() : factoryRoot()});
    root->setFlags(Qt::ItemIsEnabled | Qt::ItemIsDropEnabled);
    QTreeWidgetItem* category = nullptr;
    for (int i = 0; i < m_catalog.entries.size(); ++i) {
        const PresetEntry& entry = m_catalog.entries[i];
        if (entry.recentlyUsed)
            continue;
        // A new category item starts whenever the category differs from that of the entry before,
        // so the catalogue must have its entries grouped by category. A, A, B gives two items; A,
        // B, A would give three, with A twice.
        if (!category || category->text(0) != entry.category) {
            category = new QTreeWidgetItem(root, QStringList{entry.category});
            category->setFlags(Qt::ItemIsEnabled | Qt::ItemIsDropEnabled);
        }
        presetItem(category, i);
    }

    for (QTreeWidgetItemIterator it(this); *it; ++it) {
        QTreeWidgetItem* item = *it;
        if (!item->parent() && first)
            item->setExpanded(true);
        else if (expanded.contains(keyOf(item)))
            item->setExpanded(true);
    }
    // New items start out visible, so the text and effect filters have to be applied again after
    // each rebuild.
    applyVisibility();
    // Done after applyVisibility(), which may have made the first shown preset current. The search
    // is by path, so a preset whose file was deleted or got a new name is not selected again.
    if (QTreeWidgetItem* item = itemForPath(selected))
        setCurrentItem(item);
}

// A preset is shown when it passes both filters. The text may stand in the name, category or
// description, in either case: "port" finds the category "Portrait". Text of nothing but spaces
// does not filter, nor does a mode key of 0.
void SettingsTreeWidget::applyVisibility() {
    const QString text = m_textFilter.trimmed();
    for (QTreeWidgetItem* item : presetItems(false)) {
        const PresetEntry& entry = m_catalog.entries[item->data(0, kEntryRole).toInt()];
        bool shown = m_modeKey == 0 || entry.effect == m_modeValue.toInt();
        if (shown && !text.isEmpty())
            shown = entry.name.contains(text, Qt::CaseInsensitive) ||
                    entry.category.contains(text, Qt::CaseInsensitive) ||
                    entry.description.contains(text, Qt::CaseInsensitive);
        item->setHidden(!shown);
    }
    // A category with nothing shown goes too; the roots stay.
    for (QTreeWidgetItemIterator it(this); *it; ++it) {
        QTreeWidgetItem* item = *it;
        if (!item->parent() || isPresetItem(item))
            continue;
        bool any = false;
        for (int i = 0; i < item->childCount() && !any; ++i)
            any = !item->child(i)->isHidden();
        item->setHidden(!any);
    }
    // The filters may just have hidden the current item, which would leave the keyboard without a
    // place in the tree.
    markKeyboardPlace();
}

void SettingsTreeWidget::ApplyFilter(const QString& text) {
    m_textFilter = text;
    applyVisibility();
}

// Any other key, or an invalid value, switches the effect filter off. With keys::FilterMode and
// the value 3, only entries whose effect is 3 remain, and the text filter still applies to them.
void SettingsTreeWidget::setModeFilter(int key, QVariant value) {
    // Only the effect is known of a preset without reading it.
    m_modeKey = key == keys::FilterMode && value.isValid() ? key : 0;
    m_modeValue = value;
    applyVisibility();
}

// Lists the presets from top to bottom, recently used ones included. Visible means that neither
// the item nor a parent is hidden by a filter; a preset in a closed category still counts as
// visible.
QList<QTreeWidgetItem*> SettingsTreeWidget::presetItems(bool visibleOnly) const {
    QList<QTreeWidgetItem*> items;
    // The iterator takes only a non-const widget; nothing is changed through it here.
    for (QTreeWidgetItemIterator it(const_cast<SettingsTreeWidget*>(this)); *it; ++it) {
        QTreeWidgetItem* item = *it;
        if (!isPresetItem(item))
            continue;
        bool visible = true;
        for (QTreeWidgetItem* p = item; p && visible; p = p->parent())
            visible = !p->isHidden();
        if (!visibleOnly || visible)
            items << item;
    }
    return items;
}

void SettingsTreeWidget::takeKeyboard() {
    const QList<QTreeWidgetItem*> shown = presetItems(true);
    if (!shown.isEmpty() && !shown.contains(currentItem())) {
        // NoUpdate moves the current item without selecting it, so getting the focus neither
        // applies a preset nor reports a selection.
        setCurrentItem(shown.first(), 0, QItemSelectionModel::NoUpdate);
        scrollToItem(shown.first());
    }
    setFocus(Qt::TabFocusReason);
}

// Gives a focused tree a visible current item for the arrow keys to start from. Without the focus
// nothing moves, and a current item that is still shown, even a category, is left alone.
void SettingsTreeWidget::markKeyboardPlace() {
    if (!hasFocus())
        return;
    bool shownCurrent = currentItem() != nullptr;
    for (QTreeWidgetItem* p = currentItem(); p && shownCurrent; p = p->parent())
        shownCurrent = !p->isHidden();
    if (shownCurrent)
        return;
    const QList<QTreeWidgetItem*> shown = presetItems(true);
    if (shown.isEmpty())
        return;
    // The parents are opened because a current item inside a closed category could not be seen.
    for (QTreeWidgetItem* p = shown.first()->parent(); p; p = p->parent())
        p->setExpanded(true);
    setCurrentItem(shown.first(), 0, QItemSelectionModel::NoUpdate);
    scrollToItem(shown.first());
}

void SettingsTreeWidget::focusInEvent(QFocusEvent* event) {
    QTreeWidget::focusInEvent(event);
    markKeyboardPlace();
}

QTreeWidgetItem* SettingsTreeWidget::itemForPath(const QString& path) const {
    if (path.isEmpty())
        return nullptr;
    for (QTreeWidgetItem* item : presetItems(false))
        if (item->data(0, kPathRole).toString() == path)
            return item;
    return nullptr;
}

// Being current is not enough: markKeyboardPlace() and takeKeyboard() make items current without
// selecting them, and such a preset must not be deleted or renamed.
QString SettingsTreeWidget::selectedPath() const {
    QTreeWidgetItem* item = currentItem();
    return isPresetItem(item) && item->isSelected() ? item->data(0, kPathRole).toString() : QString();
}

// Looks in the catalogue of the last finished fill, so filtered presets count too. Recently used
// entries do not, or a mere copy would make saving ask whether to replace a preset. Upper and
// lower case are told apart.
bool SettingsTreeWidget::HasSetting(const QString& category, const QString& name) const {
    return std::any_of(m_catalog.entries.begin(), m_catalog.entries.end(), [&](const PresetEntry& e) {
        return !e.recentlyUsed && e.category == category && e.name == name;
    });
}

void SettingsTreeWidget::SelectSetting(const QString& category, const QString& name, bool emitSignal,
                                       bool scroll, bool expand) {
    // The items are about to be replaced, so selecting one now would not last. Only the latest
    // request is kept, and fillFinished() repeats it with the default arguments.
    if (isFilling()) {
        // Once the fill ends; a preset still missing then is reported.
        m_pending = true;
        m_pendingCategory = category;
        m_pendingName = name;
        return;
    }
    QTreeWidgetItem* found = presetItem(category, name);
    // An unknown preset clears the selection and emits no SettingSelected, so the tree does not go
    // on showing the preset before it.
    if (!found) {
        setCurrentItem(nullptr);
        clearSelection();
        return;
    }
    if (expand)
        for (QTreeWidgetItem* p = found->parent(); p; p = p->parent())
            p->setExpanded(true);
    // Explicitly: a modifier key held (Ctrl) would otherwise turn selecting into toggling.
    setCurrentItem(found, 0, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    if (scroll)
        scrollToItem(found);
    if (emitSignal)
        emit SettingSelected();
}

// The window's Return (OK) would fire before the key reached the tree: the tree claims it,
// so that Return applies the highlighted preset instead of writing the file.
bool SettingsTreeWidget::event(QEvent* event) {
    return claimKey(event, isPlainReturn) || QTreeWidget::event(event);
}

void SettingsTreeWidget::keyPressEvent(QKeyEvent* event) {
    QTreeWidgetItem* item = currentItem();
    // Repeats of a held Return go to the base class, so that holding the key down applies a preset
    // once instead of loading it again and again.
    if (!isPlainReturn(*event) || !item || event->isAutoRepeat()) {
        QTreeWidget::keyPressEvent(event);
        return;
    }
    if (isPresetItem(item))
        choose(item);
    else
        item->setExpanded(!item->isExpanded());
    event->accept();
}

// Finds the item, hidden or not, through its catalogue entry. The tree and m_catalog must
// therefore be from the same fill, so callers keep away from this while one is under way.
QTreeWidgetItem* SettingsTreeWidget::presetItem(const QString& category, const QString& name) const {
    for (QTreeWidgetItem* item : presetItems(false)) {
        const PresetEntry& e = m_catalog.entries[item->data(0, kEntryRole).toInt()];
        if (!e.recentlyUsed && e.category == category && e.name == name)
            return item;
    }
    return nullptr;
}

// Loads the preset, where SelectSetting only highlights it. During a fill it returns false at once
// and, unlike SelectSetting, leaves nothing to be done later.
bool SettingsTreeWidget::ChooseSetting(const QString& category, const QString& name) {
    QTreeWidgetItem* item = isFilling() ? nullptr : presetItem(category, name);
    if (!item || !choose(item))
        return false;
    for (QTreeWidgetItem* p = item->parent(); p; p = p->parent())
        p->setExpanded(true);
    scrollToItem(item);
    return true;
}

// Clicks, Return, stepping and ChooseSetting all apply a preset through here. The file is read
// into a fresh map first, so one that cannot be read leaves the current settings untouched.
bool SettingsTreeWidget::choose(QTreeWidgetItem* item) {
    if (!m_general || !isPresetItem(item))
        return false;
    const QString path = item->data(0, kPathRole).toString();
    ParameterMap map = newParameterMap();
    bool changed = false;
    if (!readPresetFileHook(path, map, changed)) {
        presetQuestions().notice(this, tr("The preset \"%1\" cannot be read; the settings stay as they were.")
                                           .arg(QDir::toNativeSeparators(path)));
        return false;
    }
    // Set from the kind of this tree, whatever the file says: PresetSelection uses this value to
    // pick the tree in which to show the setting.
    map.insert(keys::UserSetting, m_kind == UserPresets);
    if (m_general->loadSetting(map) != 0)
        return false;
    setCurrentItem(item);
    // By the time these signals go out, the setting is loaded and its item is current. A failure
    // above emits neither.
    emit AddUndoStep();
    emit SettingSelected();
    return true;
}

void SettingsTreeWidget::stepSelection(int step) {
    const QList<QTreeWidgetItem*> items = presetItems(true);
    if (items.isEmpty())
        return;
    const int at = items.indexOf(currentItem());
    // With nothing current among the shown presets, stepping forward starts at the first and
    // backward at the last: of five, 0 or 4. Otherwise it does not wrap round: from 4 a step of 1
    // gives 5, which is out of range and changes nothing.
    int next = at < 0 ? (step > 0 ? 0 : items.size() - 1) : at + step;
    if (next < 0 || next >= items.size())
        return;
    choose(items[next]);
}

void SettingsTreeWidget::movetoNextSetting() {
    stepSelection(1);
}

void SettingsTreeWidget::movetoPreviousSetting() {
    stepSelection(-1);
}

// Asks for name and category, writes the file and only then marks the current setting as that
// preset. Cancelling, an empty name, a refused replacement or a failed write leaves the current
// setting as it was.
void SettingsTreeWidget::onSaveCurrentSetting() {
    const QString folder = m_kind == UserPresets ? userFolder() : QString();
    if (!m_general || folder.isEmpty())
        return;
    // A reference to the settings in use: the inserts after the write change them directly, while
    // the map that is written is a separate copy.
    ParameterMap& current = m_general->currentParameters();
    QString name = parameterText(current, keys::SettingName);
    QString category = parameterText(current, keys::SettingCategory);
    if (!presetQuestions().askNameAndCategory(this, name, category) || name.trimmed().isEmpty())
        return;
    if (HasSetting(category, name) &&
        !presetQuestions().confirm(
            this, tr("A preset named \"%1\" already exists in \"%2\". Replace it?").arg(name, category)))
        return;

    ParameterMap map = m_general->savableParameters();
    const QString code = language();
    // Texts are stored by language code. Saving "Soft" with the code "de" gives a map with the
    // single entry de: Soft, which takes the place of names in other languages that the setting
    // carried.
    map.insert(keys::LanguageNames, QVariantMap{{code, name}});
    map.insert(keys::LanguageCategories, QVariantMap{{code, category}});
    map.insert(keys::LanguageDescriptions,
               QVariantMap{{code, parameterText(current, keys::SettingDescription)}});
    // The file name comes from category and name, so saving the same pair again writes to the same
    // file. That is why an existing preset is asked about first.
    const QString path = folder + QLatin1Char('/') + escapePresetFileName(category, name);
    if (!writePresetFile(path, map, ProductNames::productName())) {
        presetQuestions().notice(
            this, tr("The preset could not be written to \"%1\".").arg(QDir::toNativeSeparators(path)));
        return;
    }
    current.insert(keys::SettingName, name);
    current.insert(keys::SettingCategory, category);
    current.insert(keys::UserSetting, true);
    current.insert(keys::SettingModified, false);
    // Starts the refill, so the SelectSetting below becomes a pending request that is met once the
    // new preset is listed. The other way round, the old tree would not have the preset and the
    // selection would be cleared.
    presetsWritten({path});
    SelectSetting(category, name, false);
    emit presetSaved(category, name);
}

// Records the setting among the recently used ones and does nothing when recentlyUsed is false.
// When closing, the file is still written but the list is not filled again.
void SettingsTreeWidget::SaveCurrentSetting(bool recentlyUsed, bool closing) {
    const QString folder = m_kind == UserPresets ? userFolder() : QString();
    if (!recentlyUsed || !m_general || folder.isEmpty())
        return;
    ParameterMap map = m_general->savableParameters();
    // The savable parameters may lack the name, category or description; these are taken from the
    // current setting, so that the recorded copy can be recognised in the list.
    for (const std::int32_t key : {keys::SettingName, keys::SettingCategory, keys::SettingDescription})
        if (!map.contains(key) && m_general->currentParameters().contains(key))
            map.insert(key, m_general->currentParameters().value(key));
    if (!recordRecentlyUsed(folder, map).isEmpty() && !closing)
        PopulateList();
}

bool SettingsTreeWidget::onDeleteSetting() {
    const QString path = selectedPath();
    if (m_kind != UserPresets || path.isEmpty())
        return false;
    QTreeWidgetItem* item = currentItem();
    const PresetEntry* entry = selectedEntry();
    // Copied before the question and the refill, because entry points into m_catalog, which a
    // finished fill replaces.
    const QString category = entry ? entry->category : QString();
    const QString name = entry ? entry->name : QString();
    const bool recent = entry && entry->recentlyUsed;
    if (!presetQuestions().confirm(this, tr("Delete the preset \"%1\"?").arg(item->text(0))))
        return false;
    QString error;
    if (!deleteUserPreset(path, userFolder(), error)) {
        presetQuestions().notice(this, error);
        return false;
    }
    setCurrentItem(nullptr);
    PopulateList();
    // A "Recently Used" entry is a copy: the preset of that name is still there.
    if (!recent)
        emit presetDeleted(category, name);
    return true;
}

// The pointer leads into m_catalog and holds only until the next fill, so it must not be stored.
// Null when the current item is no preset or is not selected.
const PresetEntry* SettingsTreeWidget::selectedEntry() const {
    QTreeWidgetItem* item = currentItem();
    if (!isPresetItem(item) || !item->isSelected())
        return nullptr;
    const int index = item->data(0, kEntryRole).toInt();
    return index >= 0 && index < int(m_catalog.entries.size()) ? &m_catalog.entries[index] : nullptr;
}

bool SettingsTreeWidget::readPropertiesOrSay(const QString& path, PresetProperties& properties) {
    if (readPresetProperties(path, language(), properties))
        return true;
    presetQuestions().notice(this,
                             tr("The preset \"%1\" cannot be read.").arg(QDir::toNativeSeparators(path)));
    return false;
}

void SettingsTreeWidget::showProperties() {
    const QString path = selectedPath();
    if (path.isEmpty())
        return;
    PresetProperties properties;
    if (!readPropertiesOrSay(path, properties))
        return;
    // Kept so that rewriteSelected() can see what was changed; an unchanged preset is not written
    // again.
    const PresetProperties before = properties;
    const bool readOnly = m_kind != UserPresets;
    if (!presetQuestions().editProperties(this, properties, readOnly) || readOnly)
        return;
    rewriteSelected(before, properties);
}

void SettingsTreeWidget::renameSelected() {
    const QString path = selectedPath();
    if (m_kind != UserPresets || path.isEmpty())
        return;
    PresetProperties properties;
    if (!readPropertiesOrSay(path, properties))
        return;
    const PresetProperties before = properties;
    if (!presetQuestions().askNewName(this, properties.name, properties.category))
        return;
    // Spaces around the name are dropped, and a name of nothing but spaces ends the renaming. The
    // category is used as it was given.
    properties.name = properties.name.trimmed();
    if (properties.name.isEmpty())
        return;
    rewriteSelected(before, properties);
}

// Writes changed properties to the selected preset, for both renaming and the properties dialog.
// The first try does not replace another preset; only after the user agrees is it repeated with
// replacing allowed.
void SettingsTreeWidget::rewriteSelected(const PresetProperties& before, const PresetProperties& properties) {
    const QString path = selectedPath();
    if (path.isEmpty() || (properties.name == before.name && properties.category == before.category &&
                           properties.description == before.description))
        return;
    QString newPath, error;
    bool ok = updateUserPreset(path, userFolder(), language(), properties, false, newPath, error);
    // An error can have other causes than a clash. The question is asked only when nothing was
    // written and the file that the new category and name lead to already exists in the same
    // folder.
    if (!ok && newPath.isEmpty() &&
        QFileInfo::exists(QFileInfo(path).absolutePath() + QLatin1Char('/') +
                          escapePresetFileName(properties.category, properties.name))) {
        if (!presetQuestions().confirm(this, error + QLatin1Char(' ') + tr("Replace it?")))
            return;
        ok = updateUserPreset(path, userFolder(), language(), properties, true, newPath, error);
    }
    if (!ok)
        presetQuestions().notice(this, error);
    // A new path can come back even with an error. The list is then filled again although a notice
    // was shown, but presetRenamed is emitted only on success, and not when just the description
    // changed.
    if (newPath.isEmpty())
        return;
    presetsWritten({newPath});
    if (ok && (properties.name != before.name || properties.category != before.category))
        emit presetRenamed(before.category, before.name, properties.category, properties.name);
}

// Works on all selected presets, while renaming, deleting and properties take only the current
// one. A name clash in the target folder is put to the user with the preset's title.
void SettingsTreeWidget::exportSelected() {
    QStringList paths;
    for (QTreeWidgetItem* item : selectedItems())
        if (isPresetItem(item))
            paths << item->data(0, kPathRole).toString();
    if (paths.isEmpty())
        return;
    const QString folder = presetQuestions().chooseExportFolder(this);
    if (folder.isEmpty())
        return;
    const PresetFileReport report = exportPresetFiles(paths, folder, [this](const QString& existing) {
        return presetQuestions().askClash(this, presetTitle(existing, language()));
    });
    if (!report.invalid.isEmpty() || !report.failed.isEmpty())
        presetQuestions().notice(this, tr("These presets could not be exported:\n%1")
                                           .arg((report.invalid + report.failed).join(QLatin1Char('\n'))));
}

// Tells the user about files that are no presets, but leaves the refill to the caller, which has
// to pass the written paths on to presetsWritten().
PresetFileReport SettingsTreeWidget::importIntoUserFolder(const QStringList& files) {
    const PresetFileReport report =
        importPresetFiles(files, userFolder(), language(), [this](const QString& existing) {
            return presetQuestions().askClash(this, presetTitle(existing, language()));
        });
    if (!report.invalid.isEmpty())
        presetQuestions().notice(this,
                                 tr("These files are no presets of this program and were not imported:\n%1")
                                     .arg(report.invalid.join(QLatin1Char('\n'))));
    return report;
}

void SettingsTreeWidget::importFiles(const QStringList& files) {
    if (userFolder().isEmpty() || files.isEmpty())
        return;
    const PresetFileReport report = importIntoUserFolder(files);
    if (!report.failed.isEmpty())
        presetQuestions().notice(this, tr("These presets could not be written to the user folder:\n%1")
                                           .arg(report.failed.join(QLatin1Char('\n'))));
    presetsWritten(report.written);
}

void SettingsTreeWidget::importChosen() {
    if (userFolder().isEmpty())
        return;
    importFiles(presetQuestions().chooseImportFiles(this));
}

QMenu* SettingsTreeWidget::contextMenu() {
    auto* menu = new QMenu(this);
    const bool user = m_kind == UserPresets;
    const bool chosen = !selectedPath().isEmpty();
    const auto add = [this, menu](const QString& text, bool enabled, void (SettingsTreeWidget::*slot)()) {
        QAction* action = menu->addAction(text);
        action->setEnabled(enabled);
        connect(action, &QAction::triggered, this, slot);
    };
    add(user ? tr("Properties...") : tr("Show Properties..."), chosen, &SettingsTreeWidget::showProperties);
    if (user) {
        const PresetEntry* entry = selectedEntry();
        add(tr("Rename..."), chosen && entry && !entry->recentlyUsed, &SettingsTreeWidget::renameSelected);
        // Not added through the helper, because onDeleteSetting() returns a bool and does not fit
        // the helper's pointer to a void method.
        QAction* remove = menu->addAction(tr("Delete"));
        remove->setEnabled(chosen);
        connect(remove, &QAction::triggered, this, [this] { onDeleteSetting(); });
    }
    menu->addSeparator();
    add(tr("Export..."), chosen, &SettingsTreeWidget::exportSelected);
    if (user)
        add(tr("Import..."), !userFolder().isEmpty(), &SettingsTreeWidget::importChosen);
    return menu;
}

void SettingsTreeWidget::contextMenuEvent(QContextMenuEvent* event) {
    // The item under the pointer is the one the menu acts on.
    if (QTreeWidgetItem* item = itemAt(event->pos())) {
        // An item outside the selection becomes the only one selected. One inside it leaves the
        // selection whole, so that Export still covers every chosen preset; NoUpdate below keeps
        // it that way.
        if (!item->isSelected()) {
            clearSelection();
            item->setSelected(true);
        }
        setCurrentItem(item, 0, QItemSelectionModel::NoUpdate);
    }
    QMenu* menu = contextMenu();
    // popup() returns while the menu is still open, so the menu has to delete itself when it
    // closes.
    menu->setAttribute(Qt::WA_DeleteOnClose);
    menu->popup(event->globalPos());
    event->accept();
}

// Ends each change to preset files. The list is filled again even when no path was written;
// SettingsChanged is emitted only when there are some.
void SettingsTreeWidget::presetsWritten(const QStringList& paths) {
    if (!paths.isEmpty())
        emit SettingsChanged(paths);
    PopulateList();
}

void SettingsTreeWidget::leaveEvent(QEvent* event) {
    // No itemEntered comes when the pointer leaves the tree, so the hovering is ended here, and
    // only if a preset was hovered over.
    if (!m_hovered.isEmpty()) {
        m_hovered.clear();
        emit HoveringOverSetting(QString());
    }
    QTreeWidget::leaveEvent(event);
}

QStringList SettingsTreeWidget::mimeTypes() const {
    return {QString::fromLatin1(kMimeType), QStringLiteral("text/uri-list")};
}

QMimeData* SettingsTreeWidget::mimeData(const QList<QTreeWidgetItem*> items) const {
    QStringList paths;
    for (QTreeWidgetItem* item : items)
        if (isPresetItem(item))
            paths << item->data(0, kPathRole).toString();
    // Without data Qt starts no drag, so dragging something that is no preset does nothing.
    if (paths.isEmpty())
        return nullptr;
    auto* mime = new QMimeData;
    // One path per line in UTF-8; dropEvent() splits the text the same way.
    mime->setData(QString::fromLatin1(kMimeType), paths.join(QLatin1Char('\n')).toUtf8());
    return mime;
}

// Only the user tree takes drops. Presets dragged from a tree are accepted by their format alone,
// while from a file manager one local .f1s file among the others is enough; the import reports
// those that are no presets.
bool SettingsTreeWidget::acceptsDrop(const QMimeData* mime) const {
    if (m_kind != UserPresets || !mime)
        return false;
    if (mime->hasFormat(QString::fromLatin1(kMimeType)))
        return true;
    for (const QUrl& url : mime->urls())
        if (url.isLocalFile() && url.toLocalFile().endsWith(QStringLiteral(".f1s"), Qt::CaseInsensitive))
            return true;
    return false;
}

void SettingsTreeWidget::dragEnterEvent(QDragEnterEvent* event) {
    if (acceptsDrop(event->mimeData()))
        event->acceptProposedAction();
    else
        event->ignore();
}

// Decided by the data alone, as on entering, and not by the item under the pointer: a drop beside
// the categories is valid too and just names no category.
void SettingsTreeWidget::dragMoveEvent(QDragMoveEvent* event) {
    if (acceptsDrop(event->mimeData()))
        event->acceptProposedAction();
    else
        event->ignore();
}

void SettingsTreeWidget::dropEvent(QDropEvent* event) {
    const QMimeData* mime = event->mimeData();
    if (!acceptsDrop(mime)) {
        event->ignore();
        return;
    }
    event->acceptProposedAction();

    // The category dropped on: a category item, or the category of a preset.
    QString category;
    bool haveCategory = false;
    if (QTreeWidgetItem* target = itemAt(event->pos())) {
        // A drop on a preset in "Portrait" means the category "Portrait". On a root, a recently
        // used preset or empty space there is no category: presets of the user folder then stay
        // where they are and imported ones keep their own.
        if (isPresetItem(target)) {
            const PresetEntry& e = m_catalog.entries[target->data(0, kEntryRole).toInt()];
            haveCategory = !e.recentlyUsed;
            category = e.category;
        } else if (target->parent()) {
            haveCategory = true;
            category = target->text(0);
        }
    }

    QStringList sources;
    if (mime->hasFormat(QString::fromLatin1(kMimeType)))
        sources = QString::fromUtf8(mime->data(QString::fromLatin1(kMimeType)))
                      .split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    for (const QUrl& url : mime->urls())
        if (url.isLocalFile())
            sources << url.toLocalFile();

    const QString folder = userFolder();
    QStringList imports, written;
    for (const QString& source : sources) {
        // Only a preset already in the user folder is moved; anything else is copied in.
        if (!isInsideFolder(source, folder)) {
            imports << source;
            continue;
        }
        PresetProperties p;
        if (!haveCategory || !readPresetProperties(source, language(), p) || p.category == category)
            continue;
        p.category = category;
        QString newPath, error;
        // The false forbids replacing: if a preset of that name is already in the category, the
        // move fails and its error is shown instead of a question.
        if (updateUserPreset(source, folder, language(), p, false, newPath, error))
            written << newPath;
        else
            presetQuestions().notice(this, error);
    }
    if (!imports.isEmpty()) {
        const PresetFileReport report = importIntoUserFolder(imports);
        for (const QString& path : report.written) {
            PresetProperties p;
            // Starts as the imported path, so that a preset already in the right category, or
            // dropped on none, is still reported as written.
            QString newPath = path, error;
            if (haveCategory && readPresetProperties(path, language(), p) && p.category != category) {
                p.category = category;
                updateUserPreset(path, folder, language(), p, false, newPath, error);
            }
            written << newPath;
        }
    }
    // Called once after the whole drop, so that moved and imported presets appear together after a
    // single request for a refill.
    presetsWritten(written);
}

} // namespace lustrane
