#include "ImageTestSupport.h"

#include "app/codecs/ImageIO.h"
#include "app/codecs/ImageIOException.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <cstring>

using namespace lustrane;
using namespace lustrane::test;

namespace {

QByteArray bytesOf(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
}

bool sameRow(const VTImageBuffer& a, const VTImageBuffer& b, int y) {
    return std::memcmp(a.pixelAddress(0, y), b.pixelAddress(0, y), std::size_t(a.width()) * a.pixelBytes) ==
           0;
}

// Files of each kind whose rows pass through a RowFlow: 8-bit JPEG, grey JPEG (converted on read),
// 16-bit compressed TIFF, CMYK TIFF (converted both ways).
struct FlowCase {
    const char* name;
    int channels;
    int elementSize;
    int mode;
    ImageFileInfo::Compression compression;
};
const FlowCase kFlowCases[] = {
    {"rgb.jpg", 3, 1, PixelFormat::kModeRGB, ImageFileInfo::Compression::None},
    {"grey.jpg", 1, 1, PixelFormat::kModeGray, ImageFileInfo::Compression::None},
    {"deep.tif", 3, 2, PixelFormat::kModeRGB, ImageFileInfo::Compression::Lzw},
    {"cmyk.tif", 3, 1, PixelFormat::kModeCMYK, ImageFileInfo::Compression::Deflate},
};

QString writeCase(const QTemporaryDir& dir, const FlowCase& c) {
    const QString path = dir.filePath(c.name);
    ImageFileInfo info;
    info.compression = c.compression;
    const int colour = c.mode == PixelFormat::kModeCMYK ? 4 : c.channels;
    info.storedFormat = PixelFormat::make(c.mode, colour, false);
    const auto picture = c.mode == PixelFormat::kModeRGB && c.elementSize == 2
                             ? randomBuffer(173, 301, 3, 2, 4, 32768)
                             : smoothBuffer(173, 301, c.mode == PixelFormat::kModeGray ? 1 : 3);
    ImageIO::writeFile(path, *picture,
                       c.mode == PixelFormat::kModeGray ? PixelFormat::make(c.mode, 1, false)
                                                        : PixelFormat::rgb(),
                       info, 0.9f);
    return path;
}

// Each row is announced once it holds its samples, in order, and only after it was let through.
TEST(RowFlowTest, ARowByRowReadGivesTheRowsOfAWholeReadAsTheyCome) {
    for (const FlowCase& c : kFlowCases) {
        SCOPED_TRACE(c.name);
        QTemporaryDir dir;
        const QString path = writeCase(dir, c);
        ImageIO whole;
        whole.readImage(path);
        const VTImageBuffer& expected = *whole.currentImageBuffer();

        std::shared_ptr<VTImageBuffer> picture;
        int letThrough = -1, announced = 0;
        ImageIO::RowFlow flow;
        flow.begun = [&](const std::shared_ptr<VTImageBuffer>& p) { picture = p; };
        flow.mayDecode = [&](std::int32_t y) {
            EXPECT_GE(y, announced);
            letThrough = std::max(letThrough, int(y));
            return true;
        };
        flow.decoded = [&](std::int32_t rows) {
            EXPECT_EQ(rows, announced + 1);
            EXPECT_LT(rows - 1, letThrough + 1);
            EXPECT_TRUE(picture && sameRow(*picture, expected, rows - 1)) << "row " << rows - 1;
            announced = rows;
        };
        ImageIO streamed;
        streamed.readImage(path, ImageIO::Layout::Working, &flow);
        EXPECT_EQ(announced, expected.height());
        ASSERT_TRUE(picture);
        EXPECT_EQ(picture->bounds, expected.bounds);
    }
}

TEST(RowFlowTest, ARowByRowReadThatIsNotLetOnEndsAsCancelled) {
    for (const FlowCase& c : kFlowCases) {
        SCOPED_TRACE(c.name);
        QTemporaryDir dir;
        const QString path = writeCase(dir, c);
        ImageIO::RowFlow flow;
        flow.mayDecode = [](std::int32_t y) { return y < 40; };
        ImageIO io;
        try {
            io.readImage(path, ImageIO::Layout::Working, &flow);
            ADD_FAILURE() << "the read went on";
        } catch (const ImageIOException& e) {
            EXPECT_EQ(e.kind(), ImageIOException::Kind::Cancelled);
        }
    }
}

// What this process has read from files so far (rchar of /proc/self/io); -1 where unknown.
long long bytesReadSoFar() {
    QFile io("/proc/self/io");
    if (io.open(QIODevice::ReadOnly))
        for (const QByteArray& line : io.readAll().split('\n'))
            if (line.startsWith("rchar:"))
                return line.mid(6).trimmed().toLongLong();
    return -1;
}

// A TIFF's strips are read from the file as their rows are let through: a read stopped near the top
// has not read the file whole first (a 16-bit picture's file is as large as its pixels).
TEST(RowFlowTest, ARowByRowTiffReadReadsOnlyTheStripsOfTheRowsLetThrough) {
    for (const ImageFileInfo::Compression compression :
         {ImageFileInfo::Compression::None, ImageFileInfo::Compression::Lzw}) {
        SCOPED_TRACE(int(compression));
        QTemporaryDir dir;
        const QString path = dir.filePath("deep.tif");
        ImageFileInfo info;
        info.compression = compression;
        info.storedFormat = PixelFormat::rgb();
        info.bitsPerSample = 16;
        ImageIO::writeFile(path, *randomBuffer(512, 2048, 3, 2, 9, 32768), PixelFormat::rgb(), info, 0.9f);
        const long long fileBytes = QFileInfo(path).size();
        ImageIO::RowFlow flow;
        flow.mayDecode = [](std::int32_t y) { return y < 40; };
        ImageIO io;
        const long long before = bytesReadSoFar();
        if (before < 0)
            GTEST_SKIP() << "no /proc/self/io";
        EXPECT_THROW(io.readImage(path, ImageIO::Layout::Working, &flow), ImageIOException);
        EXPECT_LT(bytesReadSoFar() - before, fileBytes / 3) << "of " << fileBytes;
    }
}

// A write that takes rows as they are made writes the bytes of a whole write, and never reads a row
// before it is ready or after it was taken; dropped or abandoned, it leaves the target as it was
// and no temporary file.
TEST(RowFlowTest, ARowByRowWriteIsAWholeWriteAndLeavesTheTargetWhenNotKept) {
    for (const FlowCase& c : kFlowCases) {
        SCOPED_TRACE(c.name);
        QTemporaryDir dir;
        const QString original = writeCase(dir, c);
        ImageIO reader;
        reader.readImage(original);
        const std::shared_ptr<VTImageBuffer> picture = reader.currentImageBuffer();
        const QString wholePath = dir.filePath(QStringLiteral("whole-") + c.name);
        const QString rowsPath = dir.filePath(QStringLiteral("rows-") + c.name);
        ASSERT_TRUE(QFile::copy(original, wholePath));
        ASSERT_TRUE(QFile::copy(original, rowsPath));
        reader.writeImage(original, wholePath, picture, 0.8f);

        int ready = 0, taken = 0;
        ImageIO::RowFlow flow;
        flow.ready = [&](std::int32_t rows) {
            EXPECT_GE(rows, ready);
            ready = rows;
            return true;
        };
        flow.taken = [&](std::int32_t rows) {
            EXPECT_LE(rows, ready);
            EXPECT_GE(rows, taken);
            taken = rows;
        };
        flow.keep = [&] { return true; };
        reader.writeImage(original, rowsPath, picture, 0.8f, &flow);
        EXPECT_EQ(taken, picture->height());
        EXPECT_EQ(bytesOf(rowsPath), bytesOf(wholePath));

        const QByteArray before = bytesOf(rowsPath);
        const struct {
            const char* what;
            int readyUpTo;
            bool keep;
        } notKept[] = {{"dropped", 1 << 30, false}, {"abandoned", 57, true}};
        for (const auto& n : notKept) {
            SCOPED_TRACE(n.what);
            ImageIO::RowFlow f;
            f.ready = [&](std::int32_t rows) { return rows <= n.readyUpTo; };
            f.keep = [&] { return n.keep; };
            try {
                reader.writeImage(original, rowsPath, picture, 0.3f, &f);
                EXPECT_FALSE(n.keep) << "an abandoned write went on";
            } catch (const ImageIOException& e) {
                EXPECT_EQ(e.kind(), ImageIOException::Kind::Cancelled);
            }
            EXPECT_EQ(bytesOf(rowsPath), before);
            EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden).size(), 3)
                << "a temporary file left";
        }
    }
}

} // namespace

namespace {

// A grey or CMYK JPEG read in the working layout converts every row of a batch the decoder hands
// over at once, each from its own samples.
TEST(RowFlowTest, EveryRowOfAConvertedJpegIsItsOwn) {
    for (const int mode : {PixelFormat::kModeGray, PixelFormat::kModeCMYK}) {
        SCOPED_TRACE(mode);
        QTemporaryDir dir;
        const QString path = dir.filePath("converted.jpg");
        const int colour = mode == PixelFormat::kModeGray ? 1 : 4;
        ImageFileInfo info;
        info.storedFormat = PixelFormat::make(mode, colour, false);
        ImageIO::writeFile(path, *smoothBuffer(64, 96, colour), info.storedFormat, info, 1.0f);
        ImageIO asStored, working;
        asStored.readImage(path, ImageIO::Layout::AsStored);
        working.readImage(path);
        const VTImageBuffer& s = *asStored.currentImageBuffer();
        const VTImageBuffer& w = *working.currentImageBuffer();
        ASSERT_EQ(w.bounds, s.bounds);
        // Rows that differ in the file differ once converted.
        int differing = 0, kept = 0;
        for (int y = 1; y < s.height(); ++y) {
            const bool fileDiffers = std::memcmp(s.pixelAddress(0, y), s.pixelAddress(0, y - 1),
                                                 std::size_t(s.width()) * s.pixelBytes) != 0;
            const bool convertedDiffers = std::memcmp(w.pixelAddress(0, y), w.pixelAddress(0, y - 1),
                                                      std::size_t(w.width()) * w.pixelBytes) != 0;
            differing += fileDiffers;
            kept += fileDiffers == convertedDiffers;
        }
        EXPECT_GT(differing, 0);
        EXPECT_EQ(kept, s.height() - 1);
    }
}

} // namespace
