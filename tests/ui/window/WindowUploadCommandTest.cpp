/*
 * Swaps in a recording callback as the upload command, then triggers it from the Help menu of the
 * fixture's window and from the tool bar of a plain window. Each run of the callback appends its
 * parent widget and file indices, and the tests check those lists. The command is set outside the
 * window, before open() builds it, which is why the last test clears it first and then finds no
 * menu entry.
 */
#include "WindowTestSupport.h"

#include "ui/preview/MultipleThumbnailsWidget.h"
#include "ui/window/UploadCommand.h"

#include <QAction>
#include <QMenu>
#include <QToolButton>

namespace lustrane::test {
namespace {

class WindowUploadCommand : public WindowFixture {
protected:
    void SetUp() override {
        WindowFixture::SetUp();
        // The callback captures this and writes into the fixture's lists, so it must not stay
        // installed after the fixture is gone; TearDown removes it first.
        setUploadCommand([this](QWidget* parent, const QList<int>& ids) {
            parents << parent;
            calls << ids;
        });
    }
    void TearDown() override {
        setUploadCommand(nullptr);
        WindowFixture::TearDown();
    }
    static QAction* uploadAction(QWidget& window) {
        auto* help = window.findChild<QToolButton*>(QStringLiteral("toolbarHelpButton"));
        // A missing button, menu or entry all come back as null, which the last test takes as the
        // command not being offered.
        if (!help || !help->menu())
            return nullptr;
        for (QAction* action : help->menu()->actions())
            if (action->objectName() == QLatin1String("uploadAction"))
                return action;
        return nullptr;
    }
    QList<QWidget*> parents;
    QList<QList<int>> calls;
};

TEST_F(WindowUploadCommand, TheHelpMenuOpensTheUploadForTheSelectedImages) {
    open({copySample("landscape.jpg"), copySample("star.tif")});
    // The product's window keeps its tool bar without the upload button.
    EXPECT_EQ(window->findChild<QToolButton*>(QStringLiteral("uploadToolButton")), nullptr);
    QAction* action = uploadAction(*window);
    ASSERT_NE(action, nullptr);
    EXPECT_EQ(action->text(), "Upload to Flickr...");
    action->trigger();
    ASSERT_EQ(calls.size(), 1);
    EXPECT_EQ(calls[0], window->batchStrip()->SelectedFileIndices());
    EXPECT_FALSE(calls[0].isEmpty());
    EXPECT_NE(parents[0], nullptr);
    // The same action object is triggered again after the selection grows, so two indices in the
    // second call show that the selection is read at the trigger, not when the menu was built.
    window->batchStrip()->SetAllSelected(true);
    action->trigger();
    ASSERT_EQ(calls.size(), 2);
    EXPECT_EQ(calls[1].size(), 2);
}

TEST_F(WindowUploadCommand, ThePlainWindowHasTheToolBarButton) {
    open({copySample("landscape.jpg")});
    FilterWindow plain;
    plain.InitializeUI();
    auto* button = plain.findChild<QToolButton*>(QStringLiteral("uploadToolButton"));
    ASSERT_NE(button, nullptr);
    EXPECT_EQ(button->toolTip(), "Upload the image to Flickr with the current setting applied");
    button->click();
    ASSERT_EQ(calls.size(), 1);
}

TEST_F(WindowUploadCommand, WithoutAnInstalledCommandThereIsNone) {
    setUploadCommand(nullptr);
    open({copySample("landscape.jpg")});
    EXPECT_EQ(uploadAction(*window), nullptr);
}

} // namespace
} // namespace lustrane::test
