/*
 * Checks how the factory and user map trees list, select, walk, search and remember maps. The
 * fixture puts invented entries straight into the two caches and lets both trees build themselves
 * from these, so no image file is needed. Both trees get the same owner object, which makes them
 * siblings: a pick in one clears the other. The caches must be filled before LoadMapFolder runs,
 * and the trees must be gone before the base TearDown empties the caches.
 */
#include "tests/ui/reflectionmaps/ReflectionMapTestSupport.h"

#include "ui/reflectionmaps/ReflectionMapTreeWidget.h"

#include <QObject>
#include <QSignalSpy>

#include <memory>

using namespace lustrane;
using namespace lustrane::test;

namespace {

// The file serves both as the cache key and as the file inside the entry; the tests later identify
// maps by it.
void describeMap(ReflectionMapLibraryCache& cache, const QString& file, const QString& name,
                 const QString& category, const QString& description = {}) {
    cache.insert(file, ReflectionMapInfo(category, name, description, file, QString()));
}

// Flattens the tree to one list, with two blanks before each map inside a category. Hidden and
// collapsed items are listed too.
QStringList shownOrder(const QTreeWidget& tree) {
    QStringList out;
    for (int i = 0; i < tree.topLevelItemCount(); ++i) {
        const QTreeWidgetItem* top = tree.topLevelItem(i);
        out.append(top->text(0));
        for (int c = 0; c < top->childCount(); ++c)
            out.append("  " + top->child(c)->text(0));
    }
    return out;
}

// Gives an empty string both without a current item and on an item that carries no file.
QString currentFile(const QTreeWidget& tree) {
    return tree.currentItem() ? tree.currentItem()->data(0, Qt::UserRole).toString() : QString();
}

} // namespace

// Two trees of one owner, as a control holds them, over caches filled by hand.
class ReflectionMapTreeTest : public MapLibraryFixture {
protected:
    void SetUp() override {
        MapLibraryFixture::SetUp();
        describeMap(factoryMapCache(), "zed.jpg", "Zed", "");
        describeMap(factoryMapCache(), "alpha.jpg", "alpha", "");
        describeMap(factoryMapCache(), "gold.jpg", "Gold Leaf", "Metal");
        describeMap(factoryMapCache(), "old.jpg", "Old Gold", "Metal");
        describeMap(factoryMapCache(), "mari.jpg", "Marigold", "glass");
        describeMap(userMapCache(), "u1.jpg", "Dark Sky", "");
        describeMap(userMapCache(), "u2.jpg", "Blue-Gold", "Mine");
        // The shared owner is what links the two trees: the factory tree's sibling() and the
        // userTreesByControl() entry both lead to the user tree.
        factory = std::make_unique<ReflectionMapTreeWidget>(ReflectionMapTreeWidget::FactoryMaps, &owner);
        user = std::make_unique<ReflectionMapTreeWidget>(ReflectionMapTreeWidget::UserMaps, &owner);
        factory->LoadMapFolder(false);
        user->LoadMapFolder(false);
        // A hidden factory tree hands navigation to its user tree, as on the other tab.
        factory->show();
    }
    void TearDown() override {
        // Both trees go while the caches and folder services they were built on are still in
        // place.
        factory.reset();
        user.reset();
        MapLibraryFixture::TearDown();
    }

    QObject owner;
    std::unique_ptr<ReflectionMapTreeWidget> factory;
    std::unique_ptr<ReflectionMapTreeWidget> user;
};

TEST_F(ReflectionMapTreeTest, MapsWithoutCategoryFirstThenCategoriesUpperCaseFirst) {
    // Maps are ordered without regard to case, so "alpha" comes before "Zed". Categories are
    // ordered by character code, so "Metal" comes before "glass", as 'M' is 77 and 'g' is 103.
    EXPECT_EQ((QStringList{"alpha", "Zed", "Metal", "  Gold Leaf", "  Old Gold", "glass", "  Marigold"}),
              shownOrder(*factory));
    EXPECT_TRUE(QDir(userFolder()).exists()); // the user folder is made when missing
    EXPECT_EQ(user.get(), factory->sibling());
    EXPECT_EQ(user.get(), ReflectionMapTreeWidget::userTreesByControl().at(&owner));
}

TEST_F(ReflectionMapTreeTest, SelectionInOneTreeClearsTheOther) {
    QSignalSpy factoryPicks(factory.get(), &ReflectionMapTreeWidget::MapSelected);
    QSignalSpy userPicks(user.get(), &ReflectionMapTreeWidget::MapSelected);
    QSignalSpy removed(user.get(), &ReflectionMapTreeWidget::SelectionRemoved);
    user->SelectSettingInTree("u1.jpg");
    ASSERT_EQ(1, userPicks.count());
    factory->SelectSettingInTree("gold.jpg");
    ASSERT_EQ(1, factoryPicks.count());
    EXPECT_EQ("gold.jpg", factoryPicks.last().at(0).toString());
    // The user tree lost its selection to the factory tree but reported no pick of its own, so its
    // count is still 1.
    EXPECT_EQ(1, userPicks.count());
    EXPECT_TRUE(user->selectedItems().isEmpty());

    user->setCurrentItem(user->topLevelItem(1)); // the category "Mine"
    ASSERT_EQ(2, userPicks.count());
    // A category has no file, so picking one is reported with an empty string.
    EXPECT_EQ("", userPicks.last().at(0).toString());
    // This spy has listened since the start of the test, so the whole exchange gave a single
    // SelectionRemoved.
    EXPECT_EQ(1, removed.count());
}

TEST_F(ReflectionMapTreeTest, NavigationStopsAtTheEndsAndEntersCategories) {
    // "Marigold" is the last map of the tree and "alpha" the first, so a step outwards from either
    // leaves the selection alone.
    factory->SelectSettingInTree("mari.jpg");
    factory->movetoNextSetting();
    EXPECT_EQ("mari.jpg", currentFile(*factory));
    factory->SelectSettingInTree("alpha.jpg");
    factory->movetoPreviousSetting();
    EXPECT_EQ("alpha.jpg", currentFile(*factory));
    // The first step goes from "alpha" to "Zed". The second passes over the heading "Metal" and
    // lands on its first map, "Gold Leaf".
    factory->movetoNextSetting();
    factory->movetoNextSetting();
    EXPECT_EQ("gold.jpg", currentFile(*factory));
    factory->setCurrentItem(factory->topLevelItem(2)); // "Metal"
    // Going back from a heading leads to the last map inside that category, here "Old Gold", and
    // not to "Zed" above it.
    factory->movetoPreviousSetting();
    EXPECT_EQ("old.jpg", currentFile(*factory));

    // Without a start the first top-level item is the start.
    ReflectionMapTreeWidget fresh(ReflectionMapTreeWidget::FactoryMaps, &owner);
    fresh.LoadMapFolder(false);
    fresh.show();
    // Nothing is current yet, so the step is counted from "alpha", the first item, and ends on
    // "Zed".
    fresh.movetoNextSetting();
    EXPECT_EQ("zed.jpg", currentFile(fresh));
}

TEST_F(ReflectionMapTreeTest, SearchFindsWordStartsAndQuotedTerms) {
    struct Case {
        const char* search;
        QStringList shown;
    };
    // "gold" finds "Old Gold" and "Blue-Gold", since a blank or a hyphen starts a new word, but
    // not "Marigold", where it stands inside one. Quotes keep "dark sky" together as one term. The
    // dot in "zed.alpha" separates two terms, and a map that matches either of them is shown.
    const Case cases[] = {
        {"gold", {"gold.jpg", "old.jpg", "u2.jpg"}},
        {"\"dark sky\"", {"u1.jpg"}},
        {"zed.alpha", {"zed.jpg", "alpha.jpg"}},
        {"mari", {"mari.jpg"}},
    };
    for (const Case& c : cases) {
        QStringList shown;
        for (ReflectionMapTreeWidget* tree : {factory.get(), user.get()}) {
            tree->ApplyFilter(QString::fromUtf8(c.search));
            for (int i = 0; i < tree->topLevelItemCount(); ++i) {
                QTreeWidgetItem* top = tree->topLevelItem(i);
                // An item without children is taken for a map. Maps inside a category count only
                // if neither they nor their category are hidden.
                if (top->childCount() == 0 && !top->isHidden())
                    shown.append(top->data(0, Qt::UserRole).toString());
                for (int k = 0; k < top->childCount(); ++k)
                    if (!top->child(k)->isHidden() && !top->isHidden())
                        shown.append(top->child(k)->data(0, Qt::UserRole).toString());
            }
        }
        // Both lists are sorted because the table doesn't follow the order of the trees.
        shown.sort();
        QStringList expected = c.shown;
        expected.sort();
        EXPECT_EQ(expected, shown) << c.search;
    }
}

TEST_F(ReflectionMapTreeTest, ClearingTheSearchRestoresTheExpansion) {
    factory->topLevelItem(2)->setExpanded(true); // Metal open, glass closed
    factory->ApplyFilter("gold");
    factory->ApplyFilter("marigold"); // a second search keeps the first one's record
    // The search opened "glass" to show "Marigold". Clearing it must therefore close "glass" again
    // while "Metal", open before the first search, stays open.
    EXPECT_TRUE(factory->topLevelItem(3)->isExpanded());
    factory->ApplyFilter("");
    EXPECT_TRUE(factory->topLevelItem(2)->isExpanded());
    EXPECT_FALSE(factory->topLevelItem(3)->isExpanded());
    for (int i = 0; i < factory->topLevelItemCount(); ++i)
        EXPECT_FALSE(factory->topLevelItem(i)->isHidden());
}

TEST_F(ReflectionMapTreeTest, RememberedMapIsSelectedAgainWhenEnabled) {
    factory->setEnabled(false);
    QSignalSpy picks(factory.get(), &ReflectionMapTreeWidget::MapSelected);
    // A disabled tree only remembers the map and reports no pick; the pick is reported once when
    // the tree is enabled.
    factory->SelectSettingInTree("old.jpg");
    EXPECT_EQ(0, picks.count());
    factory->setEnabled(true);
    ASSERT_EQ(1, picks.count());
    EXPECT_EQ("old.jpg", picks.last().at(0).toString());
    // A rebuild finds the remembered map again by its file.
    factory->RebuildTree(false);
    ASSERT_TRUE(factory->rememberedItem());
    // The file is compared and not the item, since an item pointer need not survive a rebuild.
    EXPECT_EQ("old.jpg", factory->rememberedItem()->data(0, Qt::UserRole).toString());
}

TEST(ReflectionMapTooltipTest, LongDescriptionsBreakAfterFortyCharacters) {
    // Text this short comes back unchanged, without the trailing blank that wrapped text gets.
    const QString short39(39, 'a');
    EXPECT_EQ(short39, ReflectionMapTreeWidget::wrapTooltipText(short39));
    // Words stay whole and each is followed by a blank, the last one too. Up to "with a " the
    // first line has 38 characters, so "few " still joins it and brings it to 42; being past
    // forty, the line breaks there. That is why the loop below allows 42.
    const QString text = "A bright sky over a long beach with a few clouds and the sea";
    const QString wrapped = ReflectionMapTreeWidget::wrapTooltipText(text);
    EXPECT_EQ("A bright sky over a long beach with a few \nclouds and the sea ", wrapped);
    for (const QString& line : wrapped.split('\n'))
        EXPECT_LE(line.size(), 42);
}
