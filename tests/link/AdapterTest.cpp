// The remote adapter in this process, the scripted plug-in on a thread of its
// own: the adapter's requests block the main thread until they are answered.

#include "LinkApplication.h"
#include "LinkTestSupport.h"
#include "ScriptedPlugin.h"

#include "image/Image.h"
#include "link/RemoteHostAdapter.h"
#include "platform/Process.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

using namespace lustrane;
using namespace lustrane::link;
using linktest::ensureApplication;
using linktest::ScriptedPlugin;

namespace {

constexpr int kLivingPeer = 1; // init: the plug-in's id here, always alive

// Each byte is 7 times its offset in the row plus the row number, cut to eight bits: byte 40 of
// row 0 is 280 - 256 = 24. Neighbouring bytes and rows therefore differ, and shifted pixels show.
std::shared_ptr<VTImageBuffer> pattern(int width, int height, int elementSize = 1) {
    auto image = std::make_shared<VTImageBuffer>(Rect(0, 0, width, height), elementSize, 4);
    for (std::int32_t y = 0; y < height; ++y)
        for (std::int32_t i = 0; i < width * 4 * elementSize; ++i)
            image->pixelAddress(0, y)[i] = uchar(i * 7 + y);
    return image;
}

class AdapterTest : public ::testing::Test {
protected:
    void SetUp() override {
        ensureApplication();
        key = linktest::uniqueKey() + "9";
        // Both ends share the key, and the adapter exists before the plug-in connects. connectTo
        // gets this process's own id because the adapter lives here too.
        plugin = std::make_unique<ScriptedPlugin>(key, kLivingPeer);
        adapter = std::make_unique<RemoteHostAdapter>(QString::fromStdString(key), kLivingPeer);
        ASSERT_TRUE(plugin->connectTo(platform::currentProcessId()));
        // Started last, as the thread uses the plug-in and reads stop from its first moment.
        server = std::thread([this] { plugin->serveUntil([this] { return stop.load(); }, 60000); });
    }
    void TearDown() override {
        // Set before the join, which would otherwise wait for serveUntil to run out by itself.
        stop = true;
        server.join();
    }
    // Sends records as the plug-in and lets the adapter take them.
    template <class Record> void deliver(const Record& r) {
        plugin->sendMessage(r);
        for (int i = 0; i < 100 && !adapter->processMessage(10);) {
        }
    }
    // The image, document and mask share one rectangle, and the image ID is 1 each time, so
    // successive announcements can differ only in bounds, sample size and mask flag.
    void announce(const VTImageBuffer& image, bool mask) {
        msgImageInfo m{};
        m.selector = selImageInfo;
        m.imageID = 1;
        m.bytesPerChannel = std::uint8_t(image.elementSize);
        m.hasMask = mask;
        // WireRect takes left, right, top, bottom, whereas Rect takes left, top, right, bottom:
        // Rect(0, 0, 700, 300) becomes {0, 700, 0, 300}.
        m.imageBounds = m.documentBounds = m.maskBounds =
            WireRect{image.bounds.left, image.bounds.right, image.bounds.top, image.bounds.bottom};
        m.colourChannels = 3;
        m.hasAlpha = 1;
        deliver(m);
    }

    std::string key;
    std::unique_ptr<ScriptedPlugin> plugin;
    std::unique_ptr<RemoteHostAdapter> adapter;
    std::thread server;
    // Atomic because the main thread writes it while the server thread polls it.
    std::atomic<bool> stop{false};
};

} // namespace

TEST_F(AdapterTest, ProgressAndAbortTravelWithoutWaiting) {
    // Progress travels in whole thousandths, cut and not rounded: 0.4567 arrives as 456.
    adapter->setProgress(0.4567);
    for (int i = 0; i < 100 && plugin->lastProgress != 456; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    EXPECT_EQ(plugin->lastProgress, 456);
    EXPECT_FALSE(adapter->isAborted()) << "the answer comes later";
    for (int i = 0; i < 100 && plugin->lastProgress != -1; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    EXPECT_EQ(plugin->lastProgress, -1) << "the host is asked to test its abort state";
    deliver(msgProgress{selProgress, 0, 1000, {}});
    EXPECT_TRUE(adapter->isAborted());
    // A marker that neither the earlier 456 and -1 nor a progress of 0.9 could leave, so a late
    // record would show.
    plugin->lastProgress = -999;
    adapter->setProgress(0.9);
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    EXPECT_EQ(plugin->lastProgress, -999) << "nothing after the abort";
}

TEST_F(AdapterTest, FailedFetchesArePassedOnAndCancelsQueued) {
    plugin->image = pattern(700, 300);
    announce(*plugin->image, false);
    plugin->inputStatus = -1;
    VTImageBuffer destination(Rect(0, 0, 700, 300), 1, 4);
    EXPECT_EQ(adapter->readInputPixels(destination), -1);
    EXPECT_TRUE(adapter->inputReadFailed());
    EXPECT_EQ(plugin->inputTiles, 1) << "no tile after a failed one";
    VTImageBuffer scaled(Rect(0, 0, 70, 30), 1, 4);
    EXPECT_EQ(adapter->readScaledInputPixels(scaled, IntSize{70, 30}), -1);

    // The user's cancel in the host: 1, and a Cancel queued for the plug-in.
    announce(*pattern(10, 10), false);
    // The full-size picture has to be announced last, since the destination below has its bounds.
    // The read then returns 1, so the earlier failure does not stick.
    announce(*plugin->image, false);
    plugin->inputStatus = -128;
    EXPECT_EQ(adapter->readInputPixels(destination), 1);
    // The Cancel waits in the event queue, and no event loop runs in this test, so it must be
    // pumped by hand before the plug-in can count it.
    QCoreApplication::processEvents();
    for (int i = 0; i < 100 && plugin->cancelCount == 0; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    EXPECT_EQ(plugin->cancelCount, 1);
}

TEST_F(AdapterTest, AFailedMaskTileLeavesAZeroMaskAndFailedReads) {
    plugin->image = pattern(600, 600);
    plugin->mask = std::make_shared<VTImageBuffer>(Rect(0, 0, 600, 600), 1, 1);
    // The plug-in's mask is 200 throughout and the destination 7, so a 0 in the cached mask can
    // come from neither.
    std::memset(plugin->mask->data, 200, std::size_t(plugin->mask->rowBytes) * 600);
    plugin->maskAnswerWrong = true;
    announce(*plugin->image, true);
    VTImageBuffer mask(Rect(0, 0, 600, 600), 1, 1);
    std::memset(mask.data, 7, std::size_t(mask.rowBytes) * 600);
    EXPECT_EQ(adapter->readMaskPixels(mask.bounds, mask), -1);
    EXPECT_EQ(mask.data[0], 7) << "destination untouched";
    auto cached = adapter->maskImage();
    ASSERT_TRUE(cached);
    EXPECT_EQ(cached->data[0], 0);
    EXPECT_EQ(cached->pixelAddress(599, 599)[0], 0);
}

TEST_F(AdapterTest, OutputRowsTravelWithTheSourcesOwnPitch) {
    plugin->image = pattern(300, 200);
    plugin->output = std::make_shared<VTImageBuffer>(Rect(0, 0, 300, 200), 1, 4);
    std::memset(plugin->output->data, 0, std::size_t(plugin->output->rowBytes) * 200);
    announce(*plugin->image, false);
    // A view of 101 × 50 pixels into a wider image: its rows are longer than the packed ones.
    auto wide = pattern(300, 200);
    VTImageBuffer view(wide->pixelAddress(20, 30), wide->rowBytes, Rect(20, 30, 121, 80), 1, 4);
    EXPECT_EQ(adapter->writeOutputPixels(view), 0);
    // The write returns 0 without waiting for the plug-in, so its arrival is polled for, up to
    // about two seconds.
    for (int i = 0; i < 200 && plugin->writes == 0; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    // The acknowledgement clears the way for the next write.
    EXPECT_EQ(adapter->writeOutputPixels(view), 0);
    // Rows 30 to 79 are compared over 101 × 4 = 404 bytes, while the source's rows lie at least
    // 1200 bytes apart.
    for (std::int32_t y = 30; y < 80; ++y)
        ASSERT_EQ(std::memcmp(plugin->output->pixelAddress(20, y), wide->pixelAddress(20, y), 101 * 4), 0)
            << y;
    // Columns 19 and 121 lie just outside the view, whose right edge is exclusive. The source
    // holds 50 and 90 there, so a row written too wide would not leave 0.
    EXPECT_EQ(plugin->output->pixelAddress(19, 30)[0], 0);
    EXPECT_EQ(plugin->output->pixelAddress(121, 30)[0], 0);
}

TEST_F(AdapterTest, FailedColourRequestsKeepTheCallersPixels) {
    plugin->image = pattern(40, 30);
    announce(*plugin->image, false);
    Image<uchar> image(PixelFormat{0, 3, false, 1, 1, 3}, Rect(0, 0, 40, 30));
    image.fillRect(10, image.bounds());
    // The scripted host turns 10 into 245, which is 255 - 10.
    adapter->colorCorrectForDisplay(image, nullptr, nullptr);
    EXPECT_EQ(image.rowPtr(0)[0], 245) << "corrected by the host";
    plugin->correctionStatus = -1;
    adapter->colorCorrectForDisplay(image, nullptr, nullptr);
    // Byte 119 of row 29 is the last of the 40 × 30 picture with three channels (40 × 3 - 1).
    EXPECT_EQ(image.rowPtr(29)[119], 245) << "a failed correction leaves the pixels";

    auto rgb = std::make_shared<Image<uchar>>(PixelFormat{0, 3, false, 1, 1, 3}, Rect(0, 0, 4, 4));
    rgb->fillRect(50, rgb->bounds());
    // The second pointer keeps the first image alive, so its address cannot be reused and
    // comparing pointers tells whether rgb was replaced.
    auto original = rgb;
    // The host's own status is not passed on here: -12100 comes back to the caller as -108.
    plugin->conversionStatus = -12100;
    EXPECT_EQ(adapter->convertImageColorSpace(rgb, PixelFormat{2, 4, false, 1, 1, 4}), -108);
    EXPECT_EQ(rgb, original) << "the caller keeps its image";
    plugin->conversionStatus = 0;
    // On success the caller's pointer is set to a new image in the requested format, here with
    // four colour channels instead of three.
    EXPECT_EQ(adapter->convertImageColorSpace(rgb, PixelFormat{2, 4, false, 1, 1, 4}), 0);
    EXPECT_NE(rgb, original);
    EXPECT_EQ(rgb->format.colourChannels, 4);
}
