/*
 * Exercises the plug-in's side of the host and server interfaces without a real editor or
 * application. A fake host fills a FilterRecord, installs it in the plug-in's global state and
 * serves one plane through advanceState, and the tests then change single fields and look at what
 * the helpers conclude. The later tests turn to the link: bounds checks on rectangles that arrive
 * from the server, channel keys, and a request queue nobody reads. They derive from ServerProxy to
 * set its key and channel directly.
 */
#include "LinkTestSupport.h"
#include "link/transport/LinkNames.h"
#include "link/transport/MessageQueue.h"
#include "platform/NamedSharedMemory.h"
#include "platform/Process.h"
#include "plugin/FilterGlobals.h"
#include "plugin/PluginHost.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <set>
#include <string>

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

using namespace lustrane::plugin;
using namespace lustrane::hostapi;

namespace {

// A layer of one plane served by advanceState, for the mask readers.
struct FakeHost {
    FilterRecord record{};
    BigDocumentStruct big{};
    std::vector<std::uint8_t> plane; // width × height, 8 bits
    // Owns the bytes that inData or maskData points to, so each call of advance ends the life of
    // what the call before it delivered.
    std::vector<std::uint8_t> delivered;
    int width = 40, height = 30;
    static FakeHost* current;

    // Registers this object both as current and as the record in the plug-in's global state. Two
    // of them must not live at once, which is why each mask case below has a block of its own.
    FakeHost() {
        current = this;
        plane.assign(std::size_t(width * height), 0);
        record.imageSize = Point16{std::int16_t(height), std::int16_t(width)};
        record.filterRect = Rect16{0, 0, std::int16_t(height), std::int16_t(width)};
        record.depth = 8;
        record.inLayerPlanes = 3;
        record.inTransparencyMask = 1;
        record.outLayerPlanes = 3;
        record.outTransparencyMask = 1;
        record.filterCase = filterCaseEditableTransparencyNoSelection;
        // The callback takes no arguments, so the lambda can capture nothing and finds its host
        // through the static pointer.
        record.advanceState = [] { return current->advance(); };
        state().record = &record;
    }
    ~FakeHost() { state().record = nullptr; }

    // Serves inRect when it is not empty and maskRect otherwise, and answers by setting the
    // matching pointer and row stride. With both rectangles empty it leaves both pointers null and
    // still reports success.
    OSErr advance() {
        record.inData = record.maskData = nullptr;
        const Rect16 r = record.inRect;
        const Rect16 m = record.maskRect;
        const bool in = r.right > r.left && r.bottom > r.top;
        const Rect16 a = in ? r : m;
        if (!(a.right > a.left && a.bottom > a.top))
            return noErr;
        // Rows are packed without padding: a rectangle 10 wide and 10 high gives 100 bytes with a
        // stride of 10, not the plane's 40.
        delivered.clear();
        for (int y = a.top; y < a.bottom; ++y)
            delivered.insert(delivered.end(), plane.begin() + y * width + a.left,
                             plane.begin() + y * width + a.right);
        (in ? record.inData : record.maskData) = delivered.data();
        (in ? record.inRowBytes : record.maskRowBytes) = a.right - a.left;
        return noErr;
    }
};
FakeHost* FakeHost::current = nullptr;

} // namespace

TEST(PluginHostChecks, EveryRequiredCallbackCountsAndTheFilterCaseDecides) {
    FakeHost host;
    FilterRecord& r = host.record;
    HandleProcs handles{};
    int buffer = 0;
    r.handleProcs = &handles;
    r.abortProc = [] { return std::uint8_t(0); };
    r.progressProc = [](std::int32_t, std::int32_t) {};
    r.bufferProcs = &buffer;
    r.displayPixels = [](const PSPixelMap*, const VRect*, std::int32_t, std::int32_t, void*) {
        return OSErr(0);
    };
    r.colorServices = [](ColorServicesInfo*) { return OSErr(0); };
    EXPECT_TRUE(hostHasRequiredCallbacks());
    // Taking away one callback from a complete set shows that this one alone is enough to fail the
    // check.
    r.colorServices = nullptr;
    EXPECT_FALSE(hostHasRequiredCallbacks());

    EXPECT_TRUE(shouldShowDialog()) << "no descriptor parameters";
    PIDescriptorParameters parameters{};
    r.descriptorParameters = &parameters;
    for (std::int16_t play : {0, 1, 2}) {
        parameters.playInfo = play;
        EXPECT_EQ(shouldShowDialog(), play == 1) << play;
    }
    for (std::int16_t c = 1; c <= 7; ++c) {
        r.filterCase = c;
        EXPECT_EQ(hostHasSelection(), c == 2 || c == 5 || c == 7) << c;
        EXPECT_EQ(hostHasTransparencyNoSelection(), c == 4 || c == 6) << c;
    }
    // All four counts have to be zero here, since the constructor reports three layer planes and a
    // transparency plane.
    r.inLayerPlanes = r.inTransparencyMask = r.inNonLayerPlanes = r.planes = 0;
    EXPECT_FALSE(hostInputHasTransparency()) << "no plane count reported";
    r.depth = 0;
    EXPECT_EQ(hostBytesPerChannel(), 1);
    r.depth = 16;
    EXPECT_EQ(hostBytesPerChannel(), 2);
}

TEST(PluginHostChecks, HostCodesMapToResults) {
    // 0, 1, -1 and -108 pass through unchanged. The host's cancel code -128 becomes 1, -12100
    // joins -108, and -50 ends as the general failure -1.
    const std::pair<int, int> table[] = {{0, 0},    {1, 1},         {-1, -1}, {-108, -108},
                                         {-128, 1}, {-12100, -108}, {-50, -1}};
    for (const auto& [code, result] : table)
        EXPECT_EQ(mapHostCode(code), result) << code;
}

TEST(PluginHostChecks, BigDocumentCoordinatesAreUsedOnceEnabled) {
    FakeHost host;
    host.record.bigDocumentData = &host.big;
    enableBigDocumentCoordinates();
    EXPECT_EQ(host.big.PluginUsing32BitCoordinates, 1);
    // VPoint takes the vertical part first, so this is an image 50000 wide and 70000 high. Neither
    // number fits the 16-bit fields, so a right answer can only come from the 32-bit ones.
    host.big.imageSize32 = VPoint{70000, 50000};
    EXPECT_EQ(wholeImageRect().right, 50000);
    EXPECT_EQ(wholeImageRect().bottom, 70000);
    setInRectFromRect(PixelRect{1, 2, 3, 4});
    EXPECT_EQ(host.big.inRect32.left, 1);
    EXPECT_EQ(host.big.inRect32.top, 2);
    EXPECT_EQ(host.record.inRect.left, 0) << "the 16-bit field is left alone";
}

TEST(PluginTransparencyMask, FollowsTheLayersSetValues) {
    {
        FakeHost host; // fully transparent layer
        // A layer with no set pixel is a successful read without a mask, so callers have to look
        // at the mask as well as the status.
        const MaskResult m = readTransparencyMask(true);
        EXPECT_EQ(m.status, 0);
        EXPECT_FALSE(m.mask);
        EXPECT_FALSE(m.fromTransparency);
        EXPECT_TRUE(m.fullyOpaque);
    }
    {
        FakeHost host; // a 10 × 10 opaque square at 5, 7
        for (int y = 7; y < 17; ++y)
            for (int x = 5; x < 15; ++x)
                host.plane[std::size_t(y * host.width + x)] = 255;
        MaskResult m = readTransparencyMask(true);
        ASSERT_TRUE(m.mask);
        // The bounds shrink to the set pixels, with right and bottom exclusive: columns 5 to 14
        // give 5 and 15.
        EXPECT_EQ(m.mask->bounds, (PixelRect{5, 7, 15, 17}));
        EXPECT_TRUE(m.fromTransparency);
        EXPECT_TRUE(m.fullyOpaque);
        host.plane[std::size_t(8 * host.width + 6)] = 128;
        m = readTransparencyMask(true);
        ASSERT_TRUE(m.mask);
        EXPECT_FALSE(m.fullyOpaque);
        // row takes the image's y, but the index counts from the left bound: x = 6 lies at 6 - 5 =
        // 1.
        EXPECT_EQ(m.mask->row(8)[1], 128);
    }
    {
        FakeHost host; // a flat image whose filter rect is a part of it
        host.record.filterCase = filterCaseFlatImageNoSelection;
        // Rect16 is top, left, bottom, right while PixelRect starts with left, hence 2, 3, 12, 23
        // here and 3, 2, 23, 12 below. The plane is still all zero, so the 255 in the mask cannot
        // have been read from it.
        host.record.filterRect = Rect16{2, 3, 12, 23};
        const MaskResult m = readTransparencyMask(true);
        ASSERT_TRUE(m.mask);
        EXPECT_EQ(m.mask->bounds, (PixelRect{3, 2, 23, 12}));
        EXPECT_TRUE(m.fullyOpaque);
        EXPECT_EQ(m.mask->row(11)[19], 255);
    }
    {
        FakeHost host; // a host that refuses the read
        host.record.advanceState = [] { return OSErr(-128); };
        const MaskResult m = readTransparencyMask(true);
        EXPECT_EQ(m.status, 1);
        EXPECT_FALSE(m.mask);
    }
}

// Every rectangle the server sends is checked against the buffer it names,
// in 64 bits: the corners of a hostile request span more than 32.
TEST(PluginRequestChecks, RectanglesMustFitTheirBuffer) {
    const std::int32_t max = std::numeric_limits<std::int32_t>::max();
    const std::int32_t min = std::numeric_limits<std::int32_t>::min();
    // The first three rows sit on the edge: 10 rows of 300 bytes need exactly 3000, so 2999 is too
    // small, and 101 pixels of 3 bytes overrun a row of 300. Position does not count, only extent,
    // as the rectangle ending at max shows. Empty rectangles, a zero pixel size and a negative
    // stride are refused.
    struct Case {
        PixelRect rect;
        std::int64_t pixelBytes, rowBytes, size;
        bool fits;
    } cases[] = {
        {{0, 0, 100, 10}, 3, 300, 3000, true},
        {{0, 0, 100, 10}, 3, 300, 2999, false},
        {{0, 0, 101, 10}, 3, 300, 3000, false},
        {{min, min, max, max}, 3, 1800, 1 << 20, false},
        {{min, 0, max, 1}, 1, 1800, 1800, false},
        {{0, min, 1, max}, 1, 1800, 1 << 30, false},
        {{max - 10, 0, max, 2}, 4, 40, 80, true},
        {{5, 5, 5, 10}, 1, 10, 100, false},
        {{0, 0, 10, 10}, 0, 10, 100, false},
        {{0, 0, 10, 10}, 1, -10, 100, false},
        // Products of peer numbers that overflow 64 bits, found by fuzzing.
        {{0, 0, 3, 1}, std::int64_t(196864) * 47494615, 1800, 1 << 20, false},
        {{0, 0, 1, 1}, 4, std::int64_t(1) << 40, std::int64_t(1) << 41, false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(fitsBuffer(c.rect, c.pixelBytes, c.rowBytes, c.size), c.fits)
            << c.rect.left << "," << c.rect.top << "," << c.rect.right << "," << c.rect.bottom;
}

// Keys come from the system's random source over 31 bits: squatting on every
// name a run could take is hopeless, and a name taken costs a fresh key.
TEST(PluginChannelKeys, WideUnguessableAndRedrawnWhenTaken) {
    std::set<std::string> keys;
    bool beyondFifteenBits = false;
    for (int i = 0; i < 64; ++i) {
        const std::string key = drawChannelKey();
        EXPECT_TRUE(isChannelKey(key)) << key;
        keys.insert(key);
        // One key above 32767 is enough: over 31 bits nearly every draw is, while a 15-bit source
        // could never give one.
        beyondFifteenBits = beyondFifteenBits || std::stoll(key) > 32767;
    }
    EXPECT_GT(keys.size(), 60u);
    EXPECT_TRUE(beyondFifteenBits);
    // A key is plain decimal without a sign, a leading zero or other characters, and at most
    // 2147483647.
    for (const char* bad : {"", "01", "2147483648", "12a", "-5", "99999999999"})
        EXPECT_FALSE(isChannelKey(bad)) << bad;
    EXPECT_TRUE(isChannelKey("2147483647"));

    // Another user's object under our request queue's lock name: mode 0644 stands for it.
    struct Proxy : ServerProxy {
        // Fixes the key the proxy tries first, so that the test can take that name beforehand.
        void setKey(const std::string& key) { m_channelKey = key; }
    } proxy;
    proxy.setKey("12345");
    const std::string squatted = lustrane::platform::NamedSharedMemory::posixName(
        "lustrane-mutex." +
        lustrane::link::requestQueueName("12345", lustrane::platform::currentProcessId()) + "_mutex");
    // O_EXCL makes the test stop here if the name exists already, rather than borrow an object it
    // did not make.
    const int fd = shm_open(squatted.c_str(), O_RDWR | O_CREAT | O_EXCL, 0644);
    ASSERT_GE(fd, 0);
    // The umask may have removed bits from the mode given to shm_open; fchmod sets it exactly.
    fchmod(fd, 0644);
    close(fd);
    // The variable belongs to the whole test process, so its value is copied before it is cleared
    // and put back after connect has failed.
    const char* saved = std::getenv("LUSTRANE_SERVER_PATH");
    const std::string savedPath = saved ? saved : "";
    unsetenv("LUSTRANE_SERVER_PATH");
    try {
        proxy.connect(); // no application to start: fails after the channel is made
    } catch (const std::exception&) {
    }
    if (saved)
        setenv("LUSTRANE_SERVER_PATH", savedPath.c_str(), 1);
    shm_unlink(squatted.c_str());
    EXPECT_TRUE(proxy.hasOwnChannel());
    // A changed key together with an own channel shows that connect drew again instead of giving
    // up on the taken name.
    EXPECT_NE(proxy.channelKey(), "12345");
}

// A busy application reads nothing for a while: the waiting dialog's wishes to
// bring it to the front, one per focus, fill its queue, and must neither wait
// for room nor break the link.
TEST(PluginWaitingDialogWishes, NeverWaitOnAFullQueueNorBreakTheLink) {
    struct Proxy : ServerProxy {
        explicit Proxy(const std::string& key) {
            m_channelKey = key;
            const std::int32_t self = lustrane::platform::currentProcessId();
            // The link is assembled by hand, without connect: the proxy gets a live peer and a
            // real channel, but nothing at the other end will ever take a message out.
            m_peerProcessId = 1; // init: alive, and never reads the queue
            m_peerProcess = lustrane::platform::ProcessHandle::open(1);
            m_ownChannel = std::make_shared<lustrane::link::ProxyChannel>(
                lustrane::link::requestQueueName(key, self), lustrane::link::responseQueueName(key, self), true);
        }
    } proxy(linktest::uniqueKey());
    const auto start = std::chrono::steady_clock::now();
    for (int i = 0; i < 1100; ++i) // more than any queue holds
        ASSERT_NO_THROW(proxy.bringApplicationToFront()) << i;
    EXPECT_FALSE(proxy.isBroken());
    // The limit covers all 1100 calls together, so even a short wait for room in each would exceed
    // it.
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(2));
}
