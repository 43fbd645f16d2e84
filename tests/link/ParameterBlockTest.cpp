/*
 * Checks the byte format of parameter blocks, the parsing of image records and the short host
 * names. A block is a run of entries, each a four-byte key, a four-byte length, one kind byte and
 * the value, with numbers stored low byte first. Golden entries go through mapOf into a map, then
 * to bytes, back to a map and to bytes again. Hand-made arrays cover the blocks that are cut short
 * or state a wrong length, and the image test spoils one field at a time in a record that was just
 * accepted.
 */
#include "link/ParameterBlock.h"
#include "LinkGoldenBytes.h"

#include "filter/values/FourCC.h"
#include "link/HostVersion.h"
#include "link/RemoteHostAdapter.h"
#include "link/transport/Messages.h"
#include "tests/support/RectTestSupport.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

using namespace lustrane;
using namespace lustrane::link;

namespace {

using linktest::Bytes;

// Builds a map that holds just the golden entry's key, without the entries of newParameterMap.
// Types 0, 1 and 2 are text, double and integer, and the rest become booleans.
ParameterMap mapOf(const linktest::GoldenEntry& e) {
    ParameterMap map;
    switch (e.type) {
    case 0:
        map.insert(e.key, QString::fromUtf8(e.text));
        break;
    case 1:
        map.insert(e.key, e.number);
        break;
    case 2:
        map.insert(e.key, int(e.number));
        break;
    default:
        map.insert(e.key, e.number != 0);
    }
    return map;
}

} // namespace

TEST(ParameterBlockTest, GoldenBytesBothWays) {
    for (const linktest::GoldenEntry& g : linktest::goldenEntries()) {
        const ParameterMap map = mapOf(g);
        EXPECT_EQ(encodeParameterBlock(map), g.bytes) << g.what;
        // Starts false so that a decoder that leaves it unset fails here; the malformed cases
        // start from true for the same reason.
        bool ok = false;
        const ParameterMap back = decodeParameterBlock(g.bytes, &ok);
        EXPECT_TRUE(ok) << g.what;
        // The decoded map also holds the fresh map's entries, so the loop compares just the keys
        // of the source map.
        for (auto it = map.cbegin(); it != map.cend(); ++it)
            EXPECT_EQ(back.value(it.key()), it.value()) << g.what;
        // Decoding and encoding again reproduces the block: the fresh map's tables are skipped.
        EXPECT_EQ(encodeParameterBlock(back), g.bytes) << g.what;
    }
    EXPECT_TRUE(encodeParameterBlock(newParameterMap()).empty());
    EXPECT_EQ(decodeParameterBlock(Bytes()), newParameterMap());
}

TEST(ParameterBlockTest, ReaderRulesAndLargeBlocks) {
    // Booleans are true for any nonzero value; a later key wins; unknown kinds are stepped over.
    Bytes b = {0x6C, 0x6E, 0x4C, 0x4E, 4, 0, 0, 0, 3, 7, 0, 0, 0};
    const Bytes twice = {0x6C, 0x6E, 0x4C, 0x4E, 4, 0, 0, 0, 2, 5, 0, 0, 0};
    b.insert(b.end(), twice.begin(), twice.end());
    // Both entries have the key NLnl: kind 3 with 7, then kind 2 with 5. The first 13 bytes (4 + 4
    // + 1 + 4) are the boolean entry alone.
    EXPECT_EQ(decodeParameterBlock(b).value(fourCC("NLnl")), QVariant(5));
    EXPECT_EQ(decodeParameterBlock(Bytes(b.begin(), b.begin() + 13)).value(fourCC("NLnl")), QVariant(true));

    ParameterMap big;
    for (int i = 0; i < 40; ++i)
        big.insert(i, QString(300, QChar(0x00e9))); // two UTF-8 bytes each
    const Bytes block = encodeParameterBlock(big);
    // A text takes 300 × 2 bytes and a closing zero, 601, after a header of 9, so the block has 40
    // × 610 = 24400 bytes.
    EXPECT_EQ(block.size(), std::size_t(40 * (9 + 601)));
    bool ok = false;
    EXPECT_EQ(decodeParameterBlock(block, &ok).value(7).toString(), QString(300, QChar(0x00e9)));
    EXPECT_TRUE(ok);
}

TEST(ParameterBlockTest, MalformedBlocksNeverReadOutside) {
    // Apart from the cut header, the stated length is at fault: 4 with two bytes left, 0x40 with
    // one, or 0xffffffff, which is -1 when signed. The double has its 4 bytes but needs 8.
    const struct {
        const char* what;
        Bytes bytes;
    } cases[] = {
        {"header cut short", {0x6C, 0x6E, 0x4C, 0x4E, 4, 0}},
        {"integer past the end", {0x6C, 0x6E, 0x4C, 0x4E, 4, 0, 0, 0, 2, 1, 0}},
        {"length past the end", {0x6C, 0x6E, 0x4C, 0x4E, 0x40, 0, 0, 0, 0, 0x61}},
        {"negative length", {0x6C, 0x6E, 0x4C, 0x4E, 0xff, 0xff, 0xff, 0xff, 0, 0x61}},
        {"double too short", {0x6C, 0x6E, 0x4C, 0x4E, 4, 0, 0, 0, 1, 0, 0, 0, 0}},
        {"text without room for its zero", {0x6C, 0x6E, 0x4C, 0x4E, 0, 0, 0, 0, 0}},
    };
    for (const auto& c : cases) {
        // Exactly sized copies, so that AddressSanitizer sees any read past them.
        auto* data = new std::uint8_t[c.bytes.size()];
        std::memcpy(data, c.bytes.data(), c.bytes.size());
        bool ok = true;
        decodeParameterBlock(data, c.bytes.size(), &ok);
        EXPECT_FALSE(ok) << c.what;
        delete[] data;
    }
}

TEST(ImageInfoTest, RecordsAreReadBytewiseAndRefusedWhenImpossible) {
    msgImageInfo m{};
    m.selector = selImageInfo;
    m.imageID = 1;
    m.bytesPerChannel = 2;
    m.colourChannels = 3;
    m.hasAlpha = 1;
    m.mode = 244;
    const char16_t name[] = u"D\u00e9j\u00e0";
    std::memcpy(m.documentName, name, sizeof name);
    // WireRect lists left, right, top, bottom, while Rect takes left, top, right, bottom, hence
    // the changed order in the check below.
    m.imageBounds = m.documentBounds = m.maskBounds = WireRect{10, 110, 20, 220};
    ImageDescription d;
    ASSERT_TRUE(parseImageInfo(reinterpret_cast<const std::uint8_t*>(&m), d));
    EXPECT_EQ(d.documentName, QString::fromUtf16(reinterpret_cast<const ushort*>(u"D\u00e9j\u00e0")));
    EXPECT_EQ(toRect(d.imageBounds), Rect(10, 20, 110, 220));
    EXPECT_EQ(d.colourMode, 244);

    // A name that fills its whole field stops at the field's end.
    std::memset(m.documentName, 'A', sizeof m.documentName);
    ASSERT_TRUE(parseImageInfo(reinterpret_cast<const std::uint8_t*>(&m), d));
    EXPECT_EQ(d.documentName.size(), 256);

    const struct {
        const char* what;
        void (*spoil)(msgImageInfo&);
    } refused[] = {
        {"depth 4", [](msgImageInfo& r) { r.bytesPerChannel = 4; }},
        {"depth 0", [](msgImageInfo& r) { r.bytesPerChannel = 0; }},
        {"no channels", [](msgImageInfo& r) { r.colourChannels = 0; }},
        {"many channels", [](msgImageInfo& r) { r.colourChannels = 200; }},
        {"width overflows",
         [](msgImageInfo& r) {
             // The width would be 4294967295, which does not fit a signed 32-bit number.
             r.imageBounds = WireRect{-2147483647 - 1, 2147483647, 0, 1};
         }},
        {"inverted",
         [](msgImageInfo& r) {
             r.maskBounds = WireRect{10, 5, 0, 1};
         }},
        {"bytes overflow",
         [](msgImageInfo& r) {
             // 4e18 pixels still fit in 64 signed bits, but at 8 bytes each (four channels of 2)
             // the size does not.
             r.documentBounds = WireRect{0, 2000000000, 0, 2000000000};
         }},
    };
    for (const auto& c : refused) {
        msgImageInfo bad = m;
        c.spoil(bad);
        QString why;
        EXPECT_FALSE(parseImageInfo(reinterpret_cast<const std::uint8_t*>(&bad), d, &why)) << c.what;
        EXPECT_FALSE(why.isEmpty()) << c.what;
    }
}

TEST(HostVersionTest, ShortNamesFollowTheExecutable) {
    const struct {
        const char* file;
        const char* text;
    } cases[] = {
        {"/opt/Photoshop.exe", "PS 19.1"},      {"PHOTOSHOP", "PS 19.1"},
        {"Photoshop Elements.x", "PSE 19.1"},   {"PhotoshopElementsEditor", "PSE 19.1"},
        {"/usr/bin/elements", "elements 19.1"}, {"/usr/bin/gimp-2.10", "gimp-2 19.1"},
    };
    // The directory and the last suffix are dropped, so gimp-2.10 gives gimp-2. A name with both
    // Photoshop and Elements must give PSE and not PS.
    for (const auto& c : cases)
        EXPECT_EQ(hostNameAndVersionText(c.file, 19, 1), QString(c.text)) << c.file;
}
