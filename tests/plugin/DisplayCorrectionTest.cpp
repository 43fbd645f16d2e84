/*
 * Checks how correctForDisplay passes a block of pixels through the host's display routine and
 * where it leaves the answer. The fake host inverts the bitmap it gets as its context, so a
 * corrected sample is 255 minus the original and can be worked out by hand. A small builder makes
 * the request from a size and channel counts, and shared buffers named with the process id carry
 * the pixels in and out. The host's last pixel map is kept in a static field, so a test must read
 * it before the next call.
 */
#include "platform/Process.h"
#include "plugin/DisplayCorrection.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

using namespace lustrane;
using namespace lustrane::plugin;
using namespace lustrane::hostapi;

namespace {

// A host whose display routine inverts every colour it is given and notes what it was shown.
struct InvertingHost {
    static inline PSPixelMap shown{};
    static OSErr display(const PSPixelMap* source, const VRect*, std::int32_t, std::int32_t, void* context) {
        shown = *source;
        auto* bitmap = static_cast<DisplayBitmap*>(context);
        // Three bytes per pixel are inverted whatever the source's mode, so the bitmap has to be
        // three channels wide even for a grey source. Padding at the end of a row is left alone.
        for (std::int32_t y = 0; y < bitmap->height; ++y)
            for (std::int32_t i = 0; i < bitmap->width * 3; ++i)
                bitmap->bits[y * bitmap->rowBytes + i] = std::uint8_t(255 - bitmap->bits[y * bitmap->rowBytes + i]);
        return noErr;
    }
};

link::msgColorCorrect request(int width, int height, int channels, int colourChannels, bool alpha,
                              bool inPlace) {
    link::msgColorCorrect m{};
    // The order is left, right, top, bottom: a height of 2 makes the bottom 22, which the host
    // then sees in its bounds.
    m.rect = link::WireRect{10, 10 + width, 20, 20 + height};
    // Rows are rounded up to a multiple of 4: 3 pixels of 3 channels take 9 bytes and get 12.
    m.rowBytes = (width * channels + 3) & ~3;
    m.bytesPerChannel = 1;
    m.channels = channels;
    m.bytesPerPixel = channels;
    // These are not the host's mode numbers: 0 reaches the host as imageMode 3 and 4 as imageMode
    // 1.
    m.mode = colourChannels == 1 ? 4 : 0;
    m.colourChannels = std::uint8_t(colourChannels);
    m.hasAlpha = alpha;
    m.writeBackInPlace = inPlace;
    return m;
}

std::string bufferName(const char* what) {
    return std::string(what) + std::to_string(platform::currentProcessId());
}

} // namespace

// Both forms of the answer carry the host's colours, in the order the application shows them.
TEST(DisplayCorrectionTest, TheHostsColoursComeBackInPlaceOrAsBlueGreenRedAlpha) {
    FilterRecord record{};
    record.displayPixels = InvertingHost::display;
    std::vector<std::uint8_t> bitmap;

    // In place: 3 × 2 RGB pixels, rows padded to 12 bytes.
    link::IPCMemoryBuffer rgb("CCTestIn", bufferName("a"), 64, true);
    const auto m = request(3, 2, 3, 3, false, true);
    // The largest value is 23 × 10 = 230, so no sample wraps and the expected answer follows from
    // the index alone.
    for (int i = 0; i < 24; ++i)
        rgb.data()[i] = std::uint8_t(i * 10);
    ASSERT_EQ(correctForDisplay(m, record, rgb, nullptr, bitmap), 0);
    for (int y = 0; y < 2; ++y)
        for (int i = 0; i < 9; ++i)
            EXPECT_EQ(rgb.data()[y * 12 + i], 255 - (y * 12 + i) * 10) << y << "," << i;
    EXPECT_EQ(InvertingHost::shown.imageMode, 3);
    EXPECT_EQ(InvertingHost::shown.colBytes, 3);
    EXPECT_EQ(InvertingHost::shown.bounds.left, 10);
    EXPECT_EQ(InvertingHost::shown.bounds.bottom, 22);

    // Grey with alpha into the output buffer: grey repeated, the alpha kept.
    link::IPCMemoryBuffer grey("CCTestIn", bufferName("b"), 64, true);
    link::IPCMemoryBuffer out("CCTestOut", bufferName("c"), 64, true);
    const auto g = request(2, 1, 2, 1, true, false);
    const std::uint8_t pixels[] = {40, 200, 90, 7};
    std::memcpy(grey.data(), pixels, sizeof pixels);
    ASSERT_EQ(correctForDisplay(g, record, grey, &out, bitmap), 0);
    // Grey 40 becomes 255 - 40 = 215 in all three colours beside its alpha of 200; grey 90 becomes
    // 165 beside 7.
    const std::uint8_t expected[] = {215, 215, 215, 200, 165, 165, 165, 7};
    EXPECT_EQ(std::vector<std::uint8_t>(out.data(), out.data() + 8), std::vector<std::uint8_t>(expected, expected + 8));
    EXPECT_EQ(InvertingHost::shown.imageMode, 1);
    EXPECT_EQ(std::vector<std::uint8_t>(grey.data(), grey.data() + 4), std::vector<std::uint8_t>(pixels, pixels + 4))
        << "the input stays as it was";

    // A host that draws nothing shows the pixels as they are.
    record.displayPixels = [](const PSPixelMap*, const VRect*, std::int32_t, std::int32_t, void*) -> OSErr {
        return noErr;
    };
    // The bitmap must hold the source's pixels before the host is called, or 40 could not come
    // back from a routine that draws nothing.
    ASSERT_EQ(correctForDisplay(g, record, grey, &out, bitmap), 0);
    EXPECT_EQ(out.data()[0], 40);
    EXPECT_EQ(out.data()[7], 7);
}

// A request that does not fit its buffers is refused before a byte moves.
TEST(DisplayCorrectionTest, ARequestLargerThanItsBuffersIsRefused) {
    FilterRecord record{};
    record.displayPixels = InvertingHost::display;
    std::vector<std::uint8_t> bitmap;
    link::IPCMemoryBuffer in("CCTestIn", bufferName("d"), 64, true);
    link::IPCMemoryBuffer out("CCTestOut", bufferName("e"), 16, true);
    std::memset(in.data(), 9, 64);
    // By the numbers: 20 rows of 12 bytes are 240, past the 64 of the input; 3 × 2 pixels of 4
    // bytes are 24, past the 16 of the output; 3 colours in 3 channels leave none for alpha.
    struct Case {
        const char* what;
        link::msgColorCorrect m;
        bool withOutput;
    } cases[] = {
        {"too many rows", request(4, 20, 3, 3, false, true), false},
        {"16-bit samples", [] {
             auto m = request(2, 2, 3, 3, false, true);
             m.bytesPerChannel = 2;
             return m;
         }(), false},
        {"an answer larger than the output", request(3, 2, 4, 3, true, false), true},
        {"alpha without a channel for it", request(2, 2, 3, 3, true, false), true},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(correctForDisplay(c.m, record, in, c.withOutput ? &out : nullptr, bitmap), -1) << c.what;
        EXPECT_EQ(in.data()[0], 9) << c.what;
    }
}
