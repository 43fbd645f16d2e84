#include "app/FileNameCodec.h"
#include "ImageTestSupport.h"
#include "app/codecs/ImageIO.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTextCodec>
#include <QTextDecoder>
#include <QTextEncoder>

#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

namespace lustrane::test {
namespace {

// Every byte string comes back as the same bytes; valid UTF-8 reads as it
// always did.
TEST(FileNameCodecTest, EveryByteStringRoundTripsAndUtf8ReadsAsBefore) {
    QTextCodec* codec = escapingUtf8Codec();
    const struct {
        const char* name;
        QByteArray bytes;
        bool valid;
    } cases[] = {
        {"ascii", "photo.jpg", true},
        {"accents", "caf\xC3\xA9 \xE2\x82\xAC.tif", true},
        {"outside the basic plane", "\xF0\x9F\x8C\xB2.jpg", true},
        {"Latin-1 byte", "caf\xE9.jpg", false},
        {"lone continuation", "a\x80z", false},
        {"overlong slash", "\xC0\xAF", false},
        {"encoded surrogate", "\xED\xA0\x80", false},
        {"above U+10FFFF", "\xF4\x90\x80\x80", false},
        {"cut-off sequence", "end\xE2\x82", false},
        {"0xFF and 0xFE", "\xFF\xFE", false},
    };
    QTextCodec* utf8 = QTextCodec::codecForName("UTF-8");
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const QString text = codec->toUnicode(c.bytes);
        EXPECT_EQ(codec->fromUnicode(text), c.bytes);
        if (c.valid)
            EXPECT_EQ(text, utf8->toUnicode(c.bytes));
        else
            EXPECT_NE(utf8->fromUnicode(utf8->toUnicode(c.bytes)), c.bytes); // what plain UTF-8 loses
        // Shown, each kept byte is one replacement character and the rest is the text itself.
        const QString shown = fileNameForDisplay(text);
        QString expected = text;
        for (QChar& ch : expected)
            if (ch.unicode() >= 0xDC80 && ch.unicode() <= 0xDCFF)
                ch = QChar::ReplacementCharacter;
        EXPECT_EQ(shown, expected);
        EXPECT_EQ(shown == text, c.valid);
    }
    // Text that is no file name at all: a lone high surrogate has no bytes.
    EXPECT_EQ(codec->fromUnicode(QString(QChar(0xD800)) + "x"), QByteArray("?x"));
}

TEST(FileNameCodecTest, SequencesSplitAcrossChunksDecodeAndEncodeWhole) {
    QTextCodec* codec = escapingUtf8Codec();
    const QByteArray bytes = "\xE2\x82\xAC\xE9z\xF0\x9F\x8C\xB2";
    const QString whole = codec->toUnicode(bytes);
    for (int cut = 0; cut <= bytes.size(); ++cut) {
        SCOPED_TRACE(cut);
        std::unique_ptr<QTextDecoder> decoder(codec->makeDecoder());
        QString text = decoder->toUnicode(bytes.left(cut));
        text += decoder->toUnicode(bytes.mid(cut));
        EXPECT_EQ(text, whole);
        const int at = std::min(cut, int(whole.size()));
        std::unique_ptr<QTextEncoder> encoder(codec->makeEncoder());
        QByteArray encoded = encoder->fromUnicode(whole.left(at));
        encoded += encoder->fromUnicode(whole.mid(at));
        EXPECT_EQ(encoded, bytes);
    }
}

// With the codec in place Qt's own listing, QFileInfo and our reader find a
// file whose name is not UTF-8, and a write keeps its name.
TEST(FileNameCodecTest, AFileWhoseNameIsNotUtf8IsListedReadAndWritten) {
    QTextCodec* previous = QTextCodec::codecForLocale();
    ASSERT_TRUE(installFileNameCodec());
    QTemporaryDir dir;
    const QByteArray folder = QFile::encodeName(dir.path());
    const QByteArray name = "caf\xE9.jpg";
    const QString utf8Path = dir.filePath("ok.jpg");
    ImageIO::writeFile(utf8Path, *smoothBuffer(20, 10, 3), PixelFormat::rgb(), ImageFileInfo(), 0.9f);
    ASSERT_EQ(::rename(QFile::encodeName(utf8Path).constData(), (folder + '/' + name).constData()), 0);

    const QStringList listed = QDir(dir.path()).entryList(QDir::Files); // as a folder on the command line is
    ASSERT_EQ(listed.size(), 1);
    const QString path = dir.filePath(listed.front());
    EXPECT_EQ(QFile::encodeName(path), folder + '/' + name);
    EXPECT_TRUE(QFileInfo(path).isFile());
    ImageIO io;
    ASSERT_NO_THROW(io.readImage(path));
    EXPECT_EQ(io.currentImageBuffer()->width(), 20);
    ASSERT_NO_THROW(io.writeImage(path, path, io.currentImageBuffer(), 0.9f));
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), listed);
    EXPECT_EQ(::access((folder + '/' + name).constData(), R_OK), 0);
    QTextCodec::setCodecForLocale(previous);
}

} // namespace
} // namespace lustrane::test
