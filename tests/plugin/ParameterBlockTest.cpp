#include "LinkGoldenBytes.h"

#include "plugin/PluginParameters.h"

#include <gtest/gtest.h>

#include <QString>

#include <cstring>

using namespace lustrane::plugin;

TEST(PluginParameterBlock, EncodesAndDecodesTheWorkedEntries) {
    for (const auto& entry : linktest::goldenEntries()) {
        SCOPED_TRACE(entry.what);
        PluginParameterMap map;
        switch (entry.type) {
        case 0:
            map[entry.key] = std::string(entry.text);
            break;
        case 1:
            map[entry.key] = entry.number;
            break;
        case 2:
            map[entry.key] = std::int32_t(entry.number);
            break;
        default:
            map[entry.key] = entry.number != 0;
        }
        EXPECT_EQ(writeParameterBlock(map), entry.bytes);
        bool ok = false;
        EXPECT_EQ(readParameterBlock(entry.bytes.data(), entry.bytes.size(), &ok), map);
        EXPECT_TRUE(ok);
    }
}

TEST(PluginParameterBlock, ManyEntriesGrowTheBlockAndKeepAscendingKeys) {
    PluginParameterMap map;
    for (int i = 0; i < 600; ++i)
        map[1000 - i] = std::string(std::size_t(i % 17), 'x');
    const auto block = writeParameterBlock(map);
    EXPECT_GT(block.size(), 4096u);
    std::int32_t first, second;
    std::memcpy(&first, block.data(), 4);
    std::memcpy(&second, block.data() + 9 + 1, 4); // the smallest key's text is "" plus NUL
    EXPECT_LT(first, second);
    EXPECT_EQ(readParameterBlock(block.data(), block.size()), map);
}

TEST(PluginParameterBlock, CutOrMalformedBlocksKeepTheEntriesBeforeTheFault) {
    PluginParameterMap map{{1, std::int32_t(7)}, {2, std::string("abc")}, {3, 2.5}};
    const auto block = writeParameterBlock(map);
    for (std::size_t cut = 0; cut < block.size(); ++cut) {
        // A copy of exactly the cut size, so that a read past it is caught.
        std::vector<std::uint8_t> part(block.begin(), block.begin() + long(cut));
        bool ok = true;
        const auto back = readParameterBlock(part.data(), part.size(), &ok);
        EXPECT_EQ(ok, cut == 0 || cut == 13 || cut == 26) << cut;
        EXPECT_LE(back.size(), map.size());
    }
    // An integer of the wrong width and a negative length stop the reading.
    std::vector<std::uint8_t> wide = {1, 0, 0, 0, 8, 0, 0, 0, 2, 1, 2, 3, 4, 5, 6, 7, 8};
    bool ok = true;
    EXPECT_TRUE(readParameterBlock(wide.data(), wide.size(), &ok).empty());
    EXPECT_FALSE(ok);
    std::vector<std::uint8_t> negative = {1, 0, 0, 0, 0xff, 0xff, 0xff, 0xff, 0};
    EXPECT_TRUE(readParameterBlock(negative.data(), negative.size(), &ok).empty());
    EXPECT_FALSE(ok);
    // An unknown type is skipped by its length.
    std::vector<std::uint8_t> unknown = {1, 0, 0, 0, 2, 0, 0, 0, 9, 0xAA, 0xBB, 5,
                                         0, 0, 0, 4, 0, 0, 0, 2, 9, 0,    0,    0};
    const auto skipped = readParameterBlock(unknown.data(), unknown.size(), &ok);
    EXPECT_TRUE(ok);
    ASSERT_EQ(skipped.size(), 1u);
    EXPECT_EQ(std::get<std::int32_t>(skipped.at(5)), 9);
}

TEST(PluginTextCodec, AgreesWithQString) {
    for (const std::u16string& text :
         {std::u16string(u""), std::u16string(u"Brick Wall"), std::u16string(u"Ziegel – Mauer ÄÖÜ"),
          std::u16string(u"煉瓦の壁"), std::u16string(u"emoji 😀 end")}) {
        const QString q = QString::fromUtf16(text.data(), int(text.size()));
        const std::string utf8 = utf16ToUtf8(text);
        EXPECT_EQ(utf8, q.toUtf8().toStdString());
        const QString back = QString::fromUtf8(utf8.data(), int(utf8.size()));
        EXPECT_EQ(utf8ToUtf16(utf8), back.toStdU16String());
    }
    // An unpaired surrogate becomes U+FFFD (QString writes '?').
    const char16_t unpaired[] = {u'a', 0xD800, u'b', 0};
    EXPECT_EQ(utf16ToUtf8(unpaired), "a\xEF\xBF\xBD"
                                     "b");
    // Malformed UTF-8 becomes U+FFFD as QString makes it.
    for (const std::string& bad : {std::string("a\xFF"
                                               "b"),
                                   std::string("\xC0\xAF")}) {
        const QString q = QString::fromUtf8(bad.data(), int(bad.size()));
        EXPECT_EQ(utf8ToUtf16(bad), q.toStdU16String()) << bad;
    }
    // A sequence cut by the end of the text is one U+FFFD (QString gives one per byte).
    EXPECT_EQ(utf8ToUtf16("\xF0\x9F\x98"), u"\xFFFD");
    EXPECT_EQ(utf8ToUtf16("\xC3"), u"\xFFFD");
    EXPECT_EQ(utf8ToUtf16("x\xE2\x82y"), u"x\xFFFDy");
    // An encoded surrogate or a code point past U+10FFFF never comes through.
    for (const std::string& bad : {std::string("\xED\xA0\x80"), std::string("\xF4\x90\x80\x80")})
        for (char16_t unit : utf8ToUtf16(bad))
            EXPECT_EQ(unit, u'\xFFFD');
}
