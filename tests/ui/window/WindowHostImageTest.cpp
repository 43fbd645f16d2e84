/*
 * Opens the effects window over a host whose single layer exists only in memory, once without and
 * once with batch capability. Each pass builds host, filter and window in that order, waits for
 * the batch strip, then checks which names were listed as unreadable.
 */
#include "WindowTestSupport.h"

#include "tests/render/FakeHostAdapter.h"
#include "ui/preview/MultipleThumbnailsWidget.h"
#include "ui/window/NotificationPanel.h"

#include <cstring>

using namespace lustrane;
using namespace lustrane::test;

namespace {

// An editor's one layer, held in memory under its document name: no file to read.
class EditorHost : public FakeHostAdapter {
public:
    explicit EditorHost(bool batch) : m_batch(batch) {
        imageBounds = wholeBounds = maskRect = Rect(0, 0, 160, 120);
        names[1] = QStringLiteral("Untitled-1");
        onReadInput = [](VTImageBuffer& destination, const IntSize&) {
            // Filling rowBytes times height covers any row padding too; the cast comes first so
            // that the product is computed in std::size_t, not int.
            std::memset(destination.data, 128, std::size_t(destination.rowBytes) * destination.height());
            return kResultDone;
        };
    }
    bool isBatchCapable() override { return m_batch; }

private:
    bool m_batch;
};

using WindowHostImage = WindowFixture;

TEST_F(WindowHostImage, AnEditorsLayerIsNotReportedAsAnUnreadableFile) {
    // The batch host stands for the fault: it looks for a file of that name and cannot read it.
    for (const bool batch : {false, true}) {
        SCOPED_TRACE(batch);
        EditorHost host(batch);
        service = createGeneralFilter(&host, 0);
        general = dynamic_cast<GeneralFilter*>(service);
        ASSERT_TRUE(general);
        ASSERT_TRUE(applySettingByName(*general, "Brick Wall"));
        window = std::make_unique<FilterWindow>(nullptr, FilterWindow::Kind::Effects);
        window->InitializeUI();
        window->show();
        // Checked before the thumbnails are idle, an empty list would prove nothing.
        ASSERT_TRUE(waitFor([&] { return window->thumbnailsIdle() && window->batchStrip()->count() == 1; }));
        QCoreApplication::processEvents();
        if (batch) {
            EXPECT_EQ(window->unreadableFiles().size(), 1);
        } else {
            EXPECT_TRUE(window->unreadableFiles().isEmpty());
            EXPECT_FALSE(window->notificationPanel()->isVisible());
        }
        // Teardown runs in reverse: the window, then the filter, while the host local to this pass
        // still exists.
        window.reset();
        destroyGeneralFilter(service);
        service = nullptr;
    }
}

} // namespace
