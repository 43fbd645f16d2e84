/*
 * Builds a two-level tree for one half of the map library and reports which map is selected or
 * hovered over. LoadMapFolder sets the folder and has to run first, because RebuildTree does
 * nothing without one; RebuildTree then fills the tree from the cache. Map items carry their file
 * name in Qt::UserRole, and selecting, searching and stepping rely on it to tell maps from
 * categories. The remembered file name outlives the items, so a rebuild can find the map again.
 * Two registries keyed by owner let a tree reach its sibling and clear the selection there.
 */
#include "ui/reflectionmaps/ReflectionMapTreeWidget.h"

#include "app/BaseGraphicsApplication.h"
#include "ui/common/KeyClaims.h"

#include <QDir>
#include <QEvent>
#include <QHeaderView>
#include <QKeyEvent>
#include <QMouseEvent>

#include <algorithm>

namespace lustrane {

namespace {

using Registry = std::map<QObject*, ReflectionMapTreeWidget*>;

// Created on first call, so it does not depend on the initialisation order of statics in other
// files.
Registry& userRegistry() {
    static Registry registry;
    return registry;
}

Registry& factoryRegistry() {
    static Registry registry;
    return registry;
}

// A kind other than UserMaps counts as the factory half, in line with isUserTree().
Registry& registryOf(int kind) {
    return kind == ReflectionMapTreeWidget::UserMaps ? userRegistry() : factoryRegistry();
}

// RebuildTree stores the cache key in Qt::UserRole for maps only; a category has no data there,
// and that is what tells the two apart.
bool isMapItem(const QTreeWidgetItem* item) {
    return item && item->data(0, Qt::UserRole).isValid();
}

QString fileOf(const QTreeWidgetItem* item) {
    return item ? item->data(0, Qt::UserRole).toString() : QString();
}

// The items in display order: each top-level item, a category followed by its maps.
QList<QTreeWidgetItem*> displayOrder(const QTreeWidget& tree) {
    // Maps in collapsed categories and hidden items are listed too; move() does its own skipping
    // of hidden ones.
    QList<QTreeWidgetItem*> items;
    for (int i = 0; i < tree.topLevelItemCount(); ++i) {
        QTreeWidgetItem* top = tree.topLevelItem(i);
        items.append(top);
        for (int c = 0; c < top->childCount(); ++c)
            items.append(top->child(c));
    }
    return items;
}

// Whether a term's first occurrence starts the text or follows a separator.
bool matchesTerm(const QString& text, const QString& term, bool anyNonAlphanumeric) {
    // Example: "gold" in "ring-gold" is found at 5 after a hyphen, so it matches with
    // anyNonAlphanumeric and fails without it, where only a space counts.
    const int at = text.indexOf(term, 0, Qt::CaseInsensitive);
    if (at < 0)
        return false;
    if (at == 0)
        return true;
    const QChar before = text.at(at - 1);
    return anyNonAlphanumeric ? !before.isLetterOrNumber() : before == QLatin1Char(' ');
}

// Splits at spaces and dots, except inside quotes: gold "two tone".x gives gold, two tone and x.
// An opening quote does not end the word before it, so ab"cd" becomes the single term abcd. With
// an unclosed quote the rest of the text becomes the last term.
QStringList searchTerms(const QString& text) {
    QStringList terms;
    QString collected;
    bool quoted = false;
    for (const QChar c : text) {
        if (c == QLatin1Char('"')) {
            if (quoted && !collected.isEmpty()) {
                terms.append(collected);
                collected.clear();
            }
            quoted = !quoted;
        } else if (quoted) {
            collected.append(c);
        } else if (c == QLatin1Char(' ') || c == QLatin1Char('.')) {
            if (!collected.trimmed().isEmpty())
                terms.append(collected.trimmed());
            collected.clear();
        } else {
            collected.append(c);
        }
    }
    if (!collected.trimmed().isEmpty())
        terms.append(collected.trimmed());
    return terms;
}

// Names as a reader expects them, whatever the process locale: letter case counts only
// between names that are otherwise the same.
void sortByName(QList<QTreeWidgetItem*>& items) {
    // Stable, so maps whose names compare equal both ways keep the order in which they came from
    // the cache.
    std::stable_sort(items.begin(), items.end(), [](const QTreeWidgetItem* a, const QTreeWidgetItem* b) {
        const int c = QString::compare(a->text(0), b->text(0), Qt::CaseInsensitive);
        return c != 0 ? c < 0 : QString::localeAwareCompare(a->text(0), b->text(0)) < 0;
    });
}

} // namespace

ReflectionMapTreeWidget::ReflectionMapTreeWidget(int kind, QObject* owner)
    : QTreeWidget(nullptr), m_kind(kind), m_owner(owner) {
    setStyleSheet(QStringLiteral("%1 { font-size:%2pt; %3}").arg(QStringLiteral("*")).arg(9).arg(QString()));
    setSelectionMode(QAbstractItemView::SingleSelection);
    setIndentation(15);
    // itemEntered is only emitted with mouse tracking on; without it the hover reports would stop.
    setMouseTracking(true);
    setAcceptDrops(false);
    setColumnCount(1);
    connect(this, &QTreeWidget::itemSelectionChanged, this, &ReflectionMapTreeWidget::NewItemSelected);
    connect(this, &QTreeWidget::itemEntered, this, &ReflectionMapTreeWidget::onItemEntered);
    connect(this, &QTreeWidget::itemExpanded, this, &ReflectionMapTreeWidget::onitemExpanded);
    // There is one entry per owner and kind, so a second tree with the same pair replaces the
    // first in the registry.
    registryOf(m_kind)[m_owner] = this;
}

ReflectionMapTreeWidget::~ReflectionMapTreeWidget() {
    Registry& registry = registryOf(m_kind);
    const auto it = registry.find(m_owner);
    // The entry may already belong to a newer tree with the same owner; only this tree's own entry
    // is removed.
    if (it != registry.end() && it->second == this)
        registry.erase(it);
}

const std::map<QObject*, ReflectionMapTreeWidget*>& ReflectionMapTreeWidget::userTreesByControl() {
    return userRegistry();
}

const std::map<QObject*, ReflectionMapTreeWidget*>& ReflectionMapTreeWidget::factoryTreesByControl() {
    return factoryRegistry();
}

// Null while the owner has no tree of the other half, so callers check the result.
ReflectionMapTreeWidget* ReflectionMapTreeWidget::sibling() const {
    const Registry& other = registryOf(isUserTree() ? FactoryMaps : UserMaps);
    const auto it = other.find(m_owner);
    return it == other.end() ? nullptr : it->second;
}

ReflectionMapLibraryCache& ReflectionMapTreeWidget::mapCache() const {
    return mapCacheOf(isUserTree());
}

QString ReflectionMapTreeWidget::mapFolderPath() const {
    return reflectionMapFolder(isUserTree());
}

ReflectionMapInfo ReflectionMapTreeWidget::lookupMap(const ReflectionMapTreeWidget& tree,
                                                     const QString& fileName) {
    return tree.mapCache().value(fileName);
}

// Sets m_folder before the rebuild, which returns early on an empty folder. Only the user half has
// its folder created here.
void ReflectionMapTreeWidget::LoadMapFolder(bool force) {
    m_folder = mapFolderPath();
    if (isUserTree() && !m_folder.isEmpty())
        BaseGraphicsApplication::makePath(m_folder);
    setHeaderLabel(isUserTree() ? tr("User Settings") : tr("Factory Settings"));
    RebuildTree(force);
}

void ReflectionMapTreeWidget::rebuildAllUserTrees(bool force) {
    // A rebuild may not add or remove trees, but copy the list all the same.
    const Registry trees = userRegistry();
    // Trees on which LoadMapFolder has not run yet have an empty folder and are left untouched by
    // this.
    for (const auto& entry : trees)
        entry.second->RebuildTree(force);
}

void ReflectionMapTreeWidget::rebuildAllFactoryTrees(bool force) {
    const Registry trees = factoryRegistry();
    for (const auto& entry : trees)
        entry.second->RebuildTree(force);
}

// Breaks after the word that takes a line past 40 characters, counting the space added after each
// word. With nine-letter words the count runs 10, 20, 30, 40, 50, so the break follows the fifth.
// A piece that contains a newline restarts the count at its end.
QString ReflectionMapTreeWidget::wrapTooltipText(const QString& description) {
    if (description.size() < 40)
        return description;
    QString out;
    int lineStart = 0;
    for (const QString& piece : description.split(QLatin1Char(' '))) {
        out += piece;
        if (piece.contains(QLatin1Char('\n')))
            lineStart = out.size();
        out += QLatin1Char(' ');
        if (out.size() - lineStart > 40) {
            out += QLatin1Char('\n');
            lineStart = out.size();
        }
    }
    return out;
}

// Replaces the items while keeping which top-level names were expanded and which map was
// remembered. Item pointers obtained before the call are invalid afterwards.
void ReflectionMapTreeWidget::RebuildTree(bool force) {
    if (m_folder.isEmpty() || !BaseGraphicsApplication::makePathIn(QDir(), m_folder))
        return;
    QMap<QString, bool> expanded;
    for (int i = 0; i < topLevelItemCount(); ++i)
        expanded.insert(topLevelItem(i)->text(0), topLevelItem(i)->isExpanded());
    // The items go; what pointed at them must not be used again.
    const QString remembered = m_rememberedFile;
    m_remembered = nullptr;
    m_contextItem = nullptr;
    {
        // Without the blocker, clearing a selected item would report a selection change in the
        // middle of the rebuild.
        const QSignalBlocker blocker(this);
        clear();
    }
    ReflectionMapLibraryCache& cache = mapCache();
    // Without force a filled cache is used as it is, so changes on disk show up only after a
    // forced rebuild.
    if (force || cache.isEmpty())
        refreshMapCache(cache, mapFolderPath(), isUserTree());

    // Keeps the tree silent until the function returns, so refilling it reports no selection.
    const QSignalBlocker blocker(this);
    std::map<QString, QTreeWidgetItem*> categories; // plain character-code order
    for (const QString& key : cache.keys()) {
        const ReflectionMapInfo info = cache.value(key);
        auto* item = new QTreeWidgetItem(QStringList(info.name));
        item->setData(0, Qt::UserRole, key);
        item->setData(0, Qt::UserRole + 1, 0);
        item->setToolTip(0, info.description.isEmpty() ? info.name : wrapTooltipText(info.description));
        if (info.category.isEmpty()) {
            addTopLevelItem(item);
            continue;
        }
        // The reference points into the map, so the item created below is stored there at once. A
        // category comes into being only with its first map and is therefore never empty.
        QTreeWidgetItem*& category = categories[info.category];
        if (!category)
            category = new QTreeWidgetItem(QStringList(info.category));
        category->addChild(item);
    }
    QList<QTreeWidgetItem*> maps;
    // Only maps without a category are in the tree at this point; they are taken out, sorted and
    // put back ahead of the categories.
    while (topLevelItemCount() > 0)
        maps.append(takeTopLevelItem(0));
    sortByName(maps);
    addTopLevelItems(maps);
    // Categories follow character codes, unlike the maps: "Zinc" comes before "amber" because Z is
    // 90 and a is 97.
    for (const auto& entry : categories) {
        QList<QTreeWidgetItem*> children = entry.second->takeChildren();
        sortByName(children);
        entry.second->addChildren(children);
        addTopLevelItem(entry.second);
    }
    // Expanding works only once an item is in the tree, so this comes after the inserts. Names
    // that were not there before stay collapsed.
    for (int i = 0; i < topLevelItemCount(); ++i)
        if (expanded.value(topLevelItem(i)->text(0), false))
            topLevelItem(i)->setExpanded(true);
    // Finds the map again without selecting it. If its file is gone the pointer stays null, but
    // the name is kept, so a later rebuild can still find it.
    if (!remembered.isEmpty())
        m_remembered = findItemByFile(remembered);
}

QTreeWidgetItem* ReflectionMapTreeWidget::findItemByFile(const QString& fileName) const {
    if (fileName.isEmpty())
        return nullptr;
    for (int i = 0; i < topLevelItemCount(); ++i) {
        QTreeWidgetItem* top = topLevelItem(i);
        if (isMapItem(top)) {
            if (fileOf(top) == fileName)
                return top;
            continue;
        }
        for (int c = 0; c < top->childCount(); ++c)
            if (fileOf(top->child(c)) == fileName)
                return top->child(c);
    }
    return nullptr;
}

// Keeps pointer and file name in step. A category has no file, so it is not found again after a
// rebuild.
void ReflectionMapTreeWidget::remember(QTreeWidgetItem* item) {
    m_remembered = item;
    m_rememberedFile = isMapItem(item) ? fileOf(item) : QString();
}

void ReflectionMapTreeWidget::NewItemSelected() {
    const QList<QTreeWidgetItem*> selected = selectedItems();
    // Clearing the sibling's selection below runs this slot in the sibling; the empty list ends it
    // there, so the two trees do not clear each other in turn.
    if (selected.isEmpty())
        return;
    QTreeWidgetItem* item = selected.first();
    // Must precede the signal: a receiver may disable the tree, and changeEvent then works on the
    // remembered item.
    remember(item);
    if (item->childCount() == 0 && isMapItem(item)) {
        emit MapSelected(fileOf(item));
        if (ReflectionMapTreeWidget* other = sibling())
            other->setCurrentItem(nullptr);
        // The report may have disabled this tree (a value without a map): it then keeps the
        // map remembered but not selected.
        const QSignalBlocker blocker(this);
        if (isEnabled())
            setCurrentItem(item);
        else
            item->setSelected(false);
        return;
    }
    // Selecting a category reports an empty file, meaning no map.
    emit MapSelected(QString());
    if (isUserTree())
        emit SelectionRemoved();
}

// The arrows choose a map as they move; Return belongs to the tree too (it opens or closes a
// category), not to the window's OK, which would fire before the key reached the tree.
bool ReflectionMapTreeWidget::event(QEvent* event) {
    return claimKey(event, isPlainReturn) || QTreeWidget::event(event);
}

void ReflectionMapTreeWidget::keyPressEvent(QKeyEvent* event) {
    if (!isPlainReturn(*event)) {
        QTreeWidget::keyPressEvent(event);
        return;
    }
    // Return toggles a category; on a map that is current but not selected it selects the map.
    if (QTreeWidgetItem* item = currentItem(); item && item->childCount() > 0)
        item->setExpanded(!item->isExpanded());
    else if (item && !item->isSelected())
        setCurrentItem(item);
    event->accept();
}

void ReflectionMapTreeWidget::ItemClicked(QTreeWidgetItem*, int) {
    NewItemSelected();
}

// When enabled, making the item current also reports it through NewItemSelected if the selection
// changes. A disabled tree only remembers it, and changeEvent selects it on enabling. An unknown
// file changes nothing and emits nothing.
void ReflectionMapTreeWidget::SelectSettingInTree(QString fileName) {
    QTreeWidgetItem* item = findItemByFile(fileName);
    if (!item)
        return;
    remember(item);
    if (isEnabled())
        setCurrentItem(item);
    if (currentItem())
        scrollToItem(currentItem(), QAbstractItemView::PositionAtCenter);
    emit SettingSelected();
}

void ReflectionMapTreeWidget::showFound(const QString& fileName) {
    QTreeWidgetItem* item = findItemByFile(fileName);
    if (!item)
        return;
    remember(item);
    if (isEnabled())
        setCurrentItem(item);
    if (currentItem())
        scrollToItem(currentItem(), QAbstractItemView::PositionAtCenter);
    emit SettingSelected();
}

void ReflectionMapTreeWidget::movetoNextSetting() {
    move(true);
}

void ReflectionMapTreeWidget::movetoPreviousSetting() {
    move(false);
}

void ReflectionMapTreeWidget::move(bool forward) {
    // Only a factory tree hands over to its sibling, so the call cannot bounce back.
    if (!isUserTree() && !isVisible()) {
        if (ReflectionMapTreeWidget* user = sibling()) {
            user->move(forward);
            return;
        }
    }
    QTreeWidgetItem* start = currentItem() ? currentItem() : m_remembered;
    if (!start && forward && topLevelItemCount() > 0)
        start = topLevelItem(0);
    if (!start)
        return;
    // With the order A, category C, m1, m2, category D, m3, going forward from m2 (index 3) gives
    // D and m3; D is skipped as no map and m3 becomes current. There is no wrapping at either end.
    QList<QTreeWidgetItem*> order = displayOrder(*this);
    QList<QTreeWidgetItem*> candidates;
    const int at = order.indexOf(start);
    if (at < 0)
        return;
    if (forward) {
        candidates = order.mid(at + 1);
    } else {
        // Back from a category goes into it, to its last map.
        if (!start->parent())
            for (int c = start->childCount() - 1; c >= 0; --c)
                candidates.append(start->child(c));
        for (int i = at - 1; i >= 0; --i)
            candidates.append(order[i]);
    }
    for (QTreeWidgetItem* item : candidates) {
        if (!isMapItem(item) || item->isHidden() || !(item->flags() & Qt::ItemIsEnabled))
            continue;
        setCurrentItem(item);
        return;
    }
}

// Hides items that do not match and hides a category once none of its maps is shown. Empty text
// ends the search; text of blanks only leaves the display unchanged.
void ReflectionMapTreeWidget::ApplyFilter(QString filter) {
    m_filterText = filter.trimmed();
    // Mode 0 lets each item through; another mode must equal the number stored at Qt::UserRole +
    // 1.
    const auto passesMode = [this](const QTreeWidgetItem* item) {
        return m_modeFilter == 0 || item->data(0, Qt::UserRole + 1).toInt() == m_modeFilter;
    };
    if (filter.isEmpty()) {
        for (int i = 0; i < topLevelItemCount(); ++i) {
            QTreeWidgetItem* top = topLevelItem(i);
            if (isMapItem(top)) {
                top->setHidden(!passesMode(top));
                continue;
            }
            bool any = false;
            for (int c = 0; c < top->childCount(); ++c) {
                const bool shown = passesMode(top->child(c));
                top->child(c)->setHidden(!shown);
                any = any || shown;
            }
            top->setHidden(!any);
        }
        if (!m_collapsedBeforeSearch.isEmpty()) {
            // The stored value is true for items that were collapsed, so names missing from it are
            // expanded. Clearing it lets the next search take a new snapshot.
            for (int i = 0; i < topLevelItemCount(); ++i)
                topLevelItem(i)->setExpanded(!m_collapsedBeforeSearch.value(topLevelItem(i)->text(0), false));
            m_collapsedBeforeSearch.clear();
        }
        return;
    }
    if (m_filterText.isEmpty())
        return;
    const QStringList terms = searchTerms(m_filterText);
    if (terms.isEmpty())
        return;
    // Taken only at the start of a search: after "go" has expanded everything, typing "gol" must
    // not overwrite the state from before.
    if (m_collapsedBeforeSearch.isEmpty())
        for (int i = 0; i < topLevelItemCount(); ++i)
            m_collapsedBeforeSearch.insert(topLevelItem(i)->text(0), !topLevelItem(i)->isExpanded());
    for (int i = 0; i < topLevelItemCount(); ++i) {
        QTreeWidgetItem* top = topLevelItem(i);
        if (isMapItem(top)) {
            const QString text = top->text(0) + QLatin1Char(' ') + top->toolTip(0);
            top->setHidden(std::none_of(terms.begin(), terms.end(),
                                        [&](const QString& t) { return matchesTerm(text, t, false); }));
            continue;
        }
        bool any = false;
        for (int c = 0; c < top->childCount(); ++c) {
            QTreeWidgetItem* child = top->child(c);
            // The category name is part of the text, so a term matching it shows its maps. For map
            // "Gold" without description in "Metal" the text is "Metal Gold Gold", and "gold"
            // matches at 6 after a space. One matching term is enough.
            const QString text = top->text(0) + QLatin1Char(' ') + top->toolTip(0) + child->text(0) +
                                 QLatin1Char(' ') + child->toolTip(0);
            const bool shown = passesMode(child) &&
                               std::any_of(terms.begin(), terms.end(),
                                           [&](const QString& t) { return matchesTerm(text, t, true); });
            child->setHidden(!shown);
            any = any || shown;
        }
        top->setHidden(!any);
    }
    expandAll();
}

// Applies the kept search text again under the new mode. A value that is no number becomes 0,
// which switches the mode filter off.
void ReflectionMapTreeWidget::setModeFilter(int, QVariant val) {
    m_modeFilter = val.toInt();
    ApplyFilter(m_filterText);
}

void ReflectionMapTreeWidget::onItemEntered(QTreeWidgetItem* item, int) {
    // Over a category the file is empty, the same report as when the mouse leaves the tree.
    emit HoveringOverSetting(fileOf(item));
}

void ReflectionMapTreeWidget::leaveEvent(QEvent* event) {
    emit HoveringOverSetting(QString());
    QTreeWidget::leaveEvent(event);
}

void ReflectionMapTreeWidget::mousePressEvent(QMouseEvent* event) {
    // A right click opens the menu without moving the selection.
    if (event->button() == Qt::RightButton) {
        event->accept();
        return;
    }
    QTreeWidget::mousePressEvent(event);
}

void ReflectionMapTreeWidget::mouseReleaseEvent(QMouseEvent* event) {
    QTreeWidget::mouseReleaseEvent(event);
}

void ReflectionMapTreeWidget::mouseMoveEvent(QMouseEvent* event) {
    QTreeWidget::mouseMoveEvent(event);
}

void ReflectionMapTreeWidget::changeEvent(QEvent* event) {
    // The base still repaints, so a disabled tree looks disabled.
    QTreeWidget::changeEvent(event);
    // Disabling deselects the remembered item and enabling selects it again, which reports the map
    // once more through NewItemSelected.
    if (event->type() == QEvent::EnabledChange && m_remembered)
        m_remembered->setSelected(isEnabled());
}

} // namespace lustrane
