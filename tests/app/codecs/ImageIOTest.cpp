/*
 * Exercises ImageIO end to end: most tests write a TIFF or JPEG into the fixture's temporary
 * folder, read it back and compare samples, metadata or the kind of exception. Where the bytes
 * must not depend on the writer under test, libtiff makes the file or single bytes are patched,
 * and libtiff also reads some results independently. Expected 16-bit values come from
 * fileToModel16 and modelToFile16, which the first test checks alone over their whole range. The
 * size cap, the sRGB switch and the Qt message handler are shared by the whole process, so the
 * tests that change them put them back.
 */
#include "ImageTestSupport.h"
#include "tests/support/FileSamplesTestSupport.h"

#include "app/codecs/ImageIO.h"
#include "app/codecs/ImageIOException.h"
#include "app/codecs/SampleScaling.h"
#include "platform/FileLock.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>

#include <lcms2.h>
#include <tiffio.h>

#include <cstdlib>
#include <ctime>

#include <fcntl.h>
#include <sys/stat.h>

using namespace lustrane;
using namespace lustrane::test;

namespace {

// LittleCMS is called twice: with a null buffer it only reports the size, then it fills the array
// allocated to that size. The header carries the creation time, so two calls can differ in those
// bytes.
QByteArray srgbProfileBytes() {
    cmsHPROFILE p = cmsCreate_sRGBProfile();
    cmsUInt32Number size = 0;
    cmsSaveProfileToMem(p, nullptr, &size);
    QByteArray bytes(int(size), '\0');
    cmsSaveProfileToMem(p, bytes.data(), &size);
    cmsCloseProfile(p);
    return bytes;
}

// ASSERT_TRUE returns from this helper only: a failed open marks the test as failed, but the
// caller goes on. The file is flushed and closed when f leaves scope, so the caller can read the
// path straight away.
void writeBytes(const QString& path, const QByteArray& bytes) {
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes);
}

// A file that can't be opened gives an empty array, the same result as an empty file.
QByteArray readBytes(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// A real 8-bit palette TIFF, made by libtiff.
QByteArray paletteTiff() {
    QTemporaryDir dir;
    const QString file = dir.filePath("palette.tif");
    TIFF* t = TIFFOpen(QFile::encodeName(file).constData(), "w");
    TIFFSetField(t, TIFFTAG_IMAGEWIDTH, 4);
    TIFFSetField(t, TIFFTAG_IMAGELENGTH, 4);
    TIFFSetField(t, TIFFTAG_BITSPERSAMPLE, 8);
    TIFFSetField(t, TIFFTAG_SAMPLESPERPIXEL, 1);
    TIFFSetField(t, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_PALETTE);
    // Three tables of 256 entries, one for each 8-bit index, laid end to end for red, green and
    // blue; libtiff takes a pointer to the start of each.
    std::vector<std::uint16_t> map(256 * 3, 1000);
    TIFFSetField(t, TIFFTAG_COLORMAP, map.data(), map.data() + 256, map.data() + 512);
    std::uint8_t row[4] = {1, 2, 3, 4};
    for (int y = 0; y < 4; ++y)
        TIFFWriteScanline(t, row, std::uint32_t(y), 0);
    // Closing writes the directory that is still pending, so the file is complete for readBytes
    // only after this. The bytes then have to be in memory before dir removes the folder on
    // return.
    TIFFClose(t);
    return readBytes(file);
}

// Two 4 × 4 grey pages: a document of pages, not one picture.
QByteArray twoPageTiff() {
    QTemporaryDir dir;
    const QString file = dir.filePath("pages.tif");
    TIFF* t = TIFFOpen(QFile::encodeName(file).constData(), "w");
    for (int page = 0; page < 2; ++page) {
        TIFFSetField(t, TIFFTAG_IMAGEWIDTH, 4);
        TIFFSetField(t, TIFFTAG_IMAGELENGTH, 4);
        TIFFSetField(t, TIFFTAG_BITSPERSAMPLE, 8);
        TIFFSetField(t, TIFFTAG_SAMPLESPERPIXEL, 1);
        TIFFSetField(t, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_MINISBLACK);
        TIFFSetField(t, TIFFTAG_SUBFILETYPE, FILETYPE_PAGE);
        TIFFSetField(t, TIFFTAG_PAGENUMBER, page, 2);
        // The last column is 40 on the first page and 41 on the second, so the two pages differ.
        std::uint8_t row[4] = {10, 20, 30, std::uint8_t(40 + page)};
        for (int y = 0; y < 4; ++y)
            TIFFWriteScanline(t, row, std::uint32_t(y), 0);
        // Ends this page and starts an empty directory, which is why the loop sets every tag again
        // for the next page.
        TIFFWriteDirectory(t);
    }
    TIFFClose(t);
    return readBytes(file);
}

// A Qt message handler is a plain function and can't carry state, so the handler to fall back on
// and the list to fill are kept at file level.
QtMessageHandler previousHandler = nullptr;
// Not owned: it points at a local list of the test that installs the handler, and is null again
// before that list goes.
QStringList* capturedWarnings = nullptr;
// While a list is set, warnings go to it and nowhere else. Other message types, and warnings
// without a list, pass on to the handler that was there before.
void captureWarning(QtMsgType type, const QMessageLogContext& context, const QString& text) {
    if (capturedWarnings && type == QtWarningMsg)
        capturedWarnings->append(text);
    else if (previousHandler)
        previousHandler(type, context, text);
}

// GoogleTest builds a new fixture for each test, so each one starts with an empty folder of its
// own, deleted with its content at the end.
class ImageIOTest : public ::testing::Test {
protected:
    QTemporaryDir dir;
    QString path(const QString& name) const { return dir.filePath(name); }
    // Hidden files are listed too, because the writer's temporary names start with a dot and a
    // left-over would otherwise go unseen.
    QStringList files() const { return QDir(dir.path()).entryList(QDir::Files | QDir::Hidden); }
};

} // namespace

// The file scale has 65536 values and the model scale 32769, so about two file values share a
// model value and not all can come back unchanged. For v = 1 the exact model value is 0.500008,
// which rounds to 1; scaled back, 1 × 65535 / 32768 is 1.99997, nearest to 2 and so one level off.
TEST(SampleScalingTest, SixteenBitFileValuesSurviveAReadAndWriteWithinOneLevel) {
    for (std::uint32_t v = 0; v <= 65535; ++v) {
        const long back = modelToFile16(fileToModel16(std::uint16_t(v)));
        ASSERT_LE(std::labs(back - long(v)), 1) << v;
        // Rounded to nearest: the model value is the closest one.
        const double exact = v * 32768.0 / 65535.0;
        ASSERT_LE(std::abs(fileToModel16(std::uint16_t(v)) - exact), 0.5) << v;
    }
    // The other direction must lose nothing: a model value written to a file has to read back as
    // itself. The 16-bit round trips that ask for a difference of 0 depend on this.
    for (std::uint32_t m = 0; m <= 32768; ++m)
        ASSERT_EQ(fileToModel16(modelToFile16(std::uint16_t(m))), m) << m;
    EXPECT_EQ(fileToModel16(65535), 32768);
    EXPECT_EQ(modelToFile16(32768), 65535);
}

// Files written from the stored layout read back to the same samples and
// metadata, for every model, depth and compression TIFF allows.
TEST_F(ImageIOTest, TiffRoundTripsExactlyWithMetadata) {
    struct Case {
        int mode;
        int colour;
        bool alpha;
        int bits;
        ImageFileInfo::Compression compression;
    } cases[] = {
        {PixelFormat::kModeRGB, 3, false, 8, ImageFileInfo::Compression::None},
        {PixelFormat::kModeRGB, 3, true, 8, ImageFileInfo::Compression::Lzw},
        {PixelFormat::kModeRGB, 3, true, 16, ImageFileInfo::Compression::Deflate},
        {PixelFormat::kModeRGB, 3, false, 16, ImageFileInfo::Compression::None},
        {PixelFormat::kModeGray, 1, false, 8, ImageFileInfo::Compression::Lzw},
        {PixelFormat::kModeGray, 1, true, 16, ImageFileInfo::Compression::None},
        {PixelFormat::kModeCMYK, 4, false, 8, ImageFileInfo::Compression::Deflate},
        {PixelFormat::kModeCMYK, 4, true, 16, ImageFileInfo::Compression::Lzw},
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(n);
        const PixelFormat f = PixelFormat::make(c.mode, c.colour, c.alpha);
        // Eight-bit samples go up to 255 and 16-bit ones to 32768, the top of the model scale, not
        // to 65535. The case number n varies the content.
        auto buffer = randomBuffer(37, 23, f.totalChannels, c.bits / 8, unsigned(n), c.bits == 8 ? 255 : 32768);
        ImageFileInfo info;
        info.storedFormat = f;
        info.bitsPerSample = c.bits;
        info.compression = c.compression;
        // Six is not TIFF's default orientation of 1, and the two resolutions differ, so a field
        // that is dropped or swapped shows up.
        info.orientation = 6;
        info.xResolution = 300;
        info.yResolution = 150;
        info.creatorTool = "Round Trip Tool";
        // The profile describes RGB data, so the grey and CMYK cases go without one and must read
        // back with an empty profile.
        if (c.mode == PixelFormat::kModeRGB)
            info.iccProfile = srgbProfileBytes();
        // n goes up only here, after the trace and the buffer have used it, so the number in a
        // failure message matches the file name.
        const QString file = path(QString("case%1.tif").arg(n++));
        ImageIO::writeFile(file, *buffer, f, info, 0.8f);

        ImageIO io;
        // AsStored keeps the file's own channels. Without it the reader delivers its working
        // layout, in which grey becomes RGB and a comparison with the written buffer would fail.
        io.readImage(file, ImageIO::Layout::AsStored);
        EXPECT_EQ(io.currentFormat(), f);
        EXPECT_EQ(maxDifference(*io.currentImageBuffer(), *buffer), 0);
        const ImageFileInfo& got = io.currentInfo();
        EXPECT_EQ(got.bitsPerSample, c.bits);
        EXPECT_EQ(got.compression, c.compression);
        EXPECT_EQ(got.orientation, 6);
        // TIFF stores a resolution as a rational number, hence the small tolerance.
        EXPECT_NEAR(got.xResolution, 300, 0.01);
        EXPECT_NEAR(got.yResolution, 150, 0.01);
        EXPECT_EQ(got.creatorTool, "Round Trip Tool");
        EXPECT_EQ(got.iccProfile, info.iccProfile);
    }
    // No temporary file is left behind.
    for (const QString& f : files())
        EXPECT_FALSE(f.startsWith('.')) << f.toStdString();
}

// JPEG is lossy, so this test uses smooth content at quality 1.0 and accepts a difference of up to
// 6 levels out of 255. No case has alpha, which plain JPEG doesn't store.
TEST_F(ImageIOTest, JpegRoundTripsCloselyWithMetadata) {
    struct Case {
        int mode;
        int colour;
    } cases[] = {{PixelFormat::kModeRGB, 3}, {PixelFormat::kModeGray, 1}, {PixelFormat::kModeCMYK, 4}};
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(n);
        const PixelFormat f = PixelFormat::make(c.mode, c.colour, false);
        auto buffer = smoothBuffer(64, 48, c.colour);
        ImageFileInfo info;
        info.storedFormat = f;
        info.orientation = 3;
        info.xResolution = 240;
        info.yResolution = 240;
        info.creatorTool = "Jpeg Tool";
        info.iccProfile = c.mode == PixelFormat::kModeRGB ? srgbProfileBytes() : QByteArray();
        const QString file = path(QString("case%1.jpg").arg(n++));
        ImageIO::writeFile(file, *buffer, f, info, 1.0f);
        ImageIO io;
        io.readImage(file, ImageIO::Layout::AsStored);
        EXPECT_EQ(io.currentFormat(), f);
        const long diff = maxDifference(*io.currentImageBuffer(), *buffer);
        // A negative result would pass the upper bound alone, so it is ruled out first.
        EXPECT_GE(diff, 0);
        EXPECT_LE(diff, 6);
        EXPECT_EQ(io.currentInfo().orientation, 3);
        EXPECT_NEAR(io.currentInfo().xResolution, 240, 0.01);
        EXPECT_EQ(io.currentInfo().creatorTool, "Jpeg Tool");
        EXPECT_EQ(io.currentInfo().iccProfile, info.iccProfile);
    }
}

// Every 16-bit file value reads as the rounded model value, and writing the
// result back moves no value by more than one level.
TEST_F(ImageIOTest, SixteenBitTiffSamplesMapOntoTheModelScale) {
    const QString file = path("all16.tif");
    {
        // Written with libtiff and not with ImageIO, so the raw file values reach the reader
        // without having gone through modelToFile16.
        TIFF* t = TIFFOpen(QFile::encodeName(file).constData(), "w");
        ASSERT_TRUE(t);
        TIFFSetField(t, TIFFTAG_IMAGEWIDTH, 256);
        TIFFSetField(t, TIFFTAG_IMAGELENGTH, 256);
        TIFFSetField(t, TIFFTAG_BITSPERSAMPLE, 16);
        TIFFSetField(t, TIFFTAG_SAMPLESPERPIXEL, 1);
        TIFFSetField(t, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_MINISBLACK);
        TIFFSetField(t, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG);
        std::uint16_t row[256];
        // The 256 × 256 pixels hold each 16-bit value exactly once: the pixel at x = 3, y = 2 is 2
        // × 256 + 3 = 515.
        for (std::uint32_t y = 0; y < 256; ++y) {
            for (std::uint32_t x = 0; x < 256; ++x)
                row[x] = std::uint16_t(y * 256 + x);
            ASSERT_EQ(TIFFWriteScanline(t, row, y, 0), 1);
        }
        // The file has to be closed, and so completed, before the reader opens it.
        TIFFClose(t);
    }
    ImageIO io;
    io.readImage(file);
    // The default layout turns the single grey channel into three equal ones. This is an ASSERT
    // because the loop below reads three 16-bit samples at each pixel.
    ASSERT_EQ(io.currentFormat(), PixelFormat::rgb());
    auto b = io.currentImageBuffer();
    for (int y = 0; y < 256; ++y)
        for (int x = 0; x < 256; ++x) {
            const auto* p = reinterpret_cast<const std::uint16_t*>(b->pixelAddress(x, y));
            const std::uint16_t expected = fileToModel16(std::uint16_t(y * 256 + x));
            ASSERT_EQ(p[0], expected);
            ASSERT_EQ(p[1], expected);
            ASSERT_EQ(p[2], expected);
        }
    const QString out = path("all16-out.tif");
    // The first path names the original. The buffer is RGB, yet the result has to follow the
    // original in being grey and 16 bits deep.
    io.writeImage(file, out, b, 0.8f);
    TIFF* t = TIFFOpen(QFile::encodeName(out).constData(), "r");
    ASSERT_TRUE(t);
    // TIFFGetField writes through untyped pointers, and for these two tags it expects 16-bit
    // variables; a wider type would be filled only in part.
    std::uint16_t spp = 0, bps = 0;
    TIFFGetField(t, TIFFTAG_SAMPLESPERPIXEL, &spp);
    TIFFGetField(t, TIFFTAG_BITSPERSAMPLE, &bps);
    EXPECT_EQ(spp, 1); // still grey, like the original
    EXPECT_EQ(bps, 16);
    std::uint16_t row[256];
    for (std::uint32_t y = 0; y < 256; ++y) {
        ASSERT_EQ(TIFFReadScanline(t, row, y, 0), 1);
        for (std::uint32_t x = 0; x < 256; ++x)
            ASSERT_LE(std::abs(int(row[x]) - int(y * 256 + x)), 1);
    }
    TIFFClose(t);
}

// Grey and CMYK originals give results in their own model; unchanged pixels
// come back as they were (exactly for grey, within rounding for CMYK without a
// profile).
TEST_F(ImageIOTest, WorkingLayoutWritesBackIntoTheOriginalModel) {
    const QString grey = path("grey.tif");
    auto greyPixels = randomBuffer(20, 10, 1, 1, 7, 255);
    ImageFileInfo info;
    info.storedFormat = PixelFormat::make(PixelFormat::kModeGray, 1, false);
    ImageIO::writeFile(grey, *greyPixels, info.storedFormat, info, 1.0f);
    ImageIO io;
    io.readImage(grey);
    // Shows that the grey file really arrived as three channels, so the write below has to convert
    // back.
    ASSERT_EQ(io.currentImageBuffer()->channels, 3);
    const QString out = path("grey-out.tif");
    io.writeImage(grey, out, io.currentImageBuffer(), 1.0f);
    ImageIO back;
    back.readImage(out, ImageIO::Layout::AsStored);
    EXPECT_EQ(back.currentFormat().mode, PixelFormat::kModeGray);
    // Exact equality is possible because the three channels are equal: weights that add up to one
    // give the same value back.
    EXPECT_EQ(maxDifference(*back.currentImageBuffer(), *greyPixels), 0);

    // RGB -> CMYK -> RGB through the plain conversion.
    const QString cmyk = path("cmyk.tif");
    auto cmykPixels = randomBuffer(8, 8, 4, 1, 3, 255);
    info.storedFormat = PixelFormat::make(PixelFormat::kModeCMYK, 4, false);
    ImageIO::writeFile(cmyk, *cmykPixels, info.storedFormat, info, 1.0f);
    // The picture is 16 × 16 while the original is 8 × 8: the original supplies the colour model
    // here, not the size.
    auto rgb = randomBuffer(16, 16, 3, 1, 11, 255);
    const QString cmykOut = path("cmyk-out.tif");
    // io last read the grey file, so the CMYK model can only come from the path passed here, not
    // from what the reader still holds.
    io.writeImage(cmyk, cmykOut, rgb, 1.0f);
    EXPECT_EQ(ImageIO::readInfo(cmykOut).storedFormat.mode, PixelFormat::kModeCMYK);
    back.readImage(cmykOut);
    EXPECT_LE(maxDifference(*back.currentImageBuffer(), *rgb), 1);
}

// The temporary name is longer than the target's: a name near the 255-byte
// limit must still be writable.
TEST_F(ImageIOTest, NamesUpToTheFileSystemLimitCanBeWritten) {
    auto rgb = randomBuffer(8, 8, 3, 1, 3, 255);
    for (int length : {200, 248, 251, 255}) {
        // Four characters go to the suffix, so each name has exactly the stated length: 255 means
        // 251 letters and ".tif". One byte per letter makes the length in bytes the same.
        const QString name = QString(length - 4, QChar('n')) + ".tif";
        ImageIO io;
        EXPECT_NO_THROW(io.writeImage(QString(), path(name), rgb, 0.8f)) << length;
        EXPECT_TRUE(QFileInfo(path(name)).isFile()) << length;
    }
    // Several bytes per character: the shortening keeps whole characters.
    const QString wide = QString(120, QChar(0x00e9)) + ".jpg"; // 244 bytes
    // The letter takes two bytes in UTF-8, so the name has 120 × 2 + 4 = 244. A cut at an odd byte
    // would split a character and leave an invalid name.
    ImageIO io;
    EXPECT_NO_THROW(io.writeImage(QString(), path(wide), rgb, 0.8f));
    // Looks for left-over temporary files of all five writes at once.
    EXPECT_EQ(files().filter(".lustrane7-").size(), 0);
}

// A run killed while saving leaves its temporary file; the next write into
// that folder removes those of our own naming that no live process holds.
TEST_F(ImageIOTest, StaleTemporaryFilesOfOurNamingAreRemoved) {
    // Makes a file and sets its times back by an hour. Without that, the clean-up would spare it
    // as just created, and the test could not tell which rule kept it.
    auto oldFile = [&](const QString& name) {
        writeBytes(path(name), QByteArray(100, 'x'));
        const QByteArray native = QFile::encodeName(path(name));
        // The first entry is the access time and the second the modification time.
        struct timespec times[2] = {{std::time(nullptr) - 3600, 0}, {std::time(nullptr) - 3600, 0}};
        utimensat(AT_FDCWD, native.constData(), times, 0);
    };
    oldFile(".a.lustrane7-Ab12Cd.jpg");                   // stale: removed
    oldFile(".b.lustrane7-xyZ789.tiff");                  // held by a live writer: kept
    oldFile(".c-Ab12Cd.jpg");                             // not our naming: kept
    oldFile(".d.lustrane7-Ab12Cd.png");                   // not an image suffix of ours: kept
    oldFile("e.lustrane7-Ab12Cd.jpg");                    // not hidden: kept
    writeBytes(path(".f.lustrane7-Qq11Qq.jpg"), "fresh"); // just created: kept
    // The lock has to be taken before the write below and live has to outlast it. By name and age
    // the .b file would be removed; the lock alone keeps it.
    platform::FileLock live;
    ASSERT_TRUE(live.hold(QFile::encodeName(path(".b.lustrane7-xyZ789.tiff")).toStdString()));
    ImageIO io;
    // The clean-up happens as part of this write, so the prepared files must already be in the
    // target's folder.
    io.writeImage(QString(), path("out.jpg"), randomBuffer(4, 4, 3, 1, 1, 255), 0.8f);
    QStringList expected = {".b.lustrane7-xyZ789.tiff", ".c-Ab12Cd.jpg",          ".d.lustrane7-Ab12Cd.png",
                            ".f.lustrane7-Qq11Qq.jpg",  "e.lustrane7-Ab12Cd.jpg", "out.jpg"};
    // entryList has a sort order of its own, so both lists are put into the same one before they
    // are compared.
    QStringList actual = files();
    actual.sort();
    expected.sort();
    EXPECT_EQ(actual, expected);
}

TEST_F(ImageIOTest, UntaggedRgbResultsCanBeTaggedAsSrgb) {
    auto rgb = randomBuffer(4, 4, 3, 1, 1, 255);
    ImageIO io;
    io.writeImage(QString(), path("plain.jpg"), rgb, 0.8f);
    EXPECT_TRUE(ImageIO::readInfo(path("plain.jpg")).iccProfile.isEmpty());
    // The switch is static and outlives this test's reader, so it is turned off again below before
    // other tests write files.
    ImageIO::setTagUntaggedAsSrgb(true);
    io.writeImage(QString(), path("tagged.jpg"), rgb, 0.8f);
    // A grey picture must stay untagged even with the switch on, since an sRGB profile describes
    // RGB data.
    io.writeImage(QString(), path("grey.tif"), randomBuffer(4, 4, 1, 1, 1, 255), 0.8f);
    ImageIO::setTagUntaggedAsSrgb(false);
    // Equal but for the creation date, which we fix and LittleCMS takes from the clock.
    const QByteArray tagged = ImageIO::readInfo(path("tagged.jpg")).iccProfile;
    QByteArray expected = srgbProfileBytes();
    ASSERT_EQ(tagged.size(), expected.size());
    // The second replacement ends at byte 84 + 16 = 100, so the profile has to reach that far; the
    // equal sizes checked above make this hold for both.
    ASSERT_GE(expected.size(), 100);
    // An ICC header keeps the creation date in bytes 24 to 35 and the profile ID, a checksum, in
    // bytes 84 to 99. Both are copied from the written profile, so the final comparison covers
    // everything else byte for byte.
    expected.replace(24, 12, tagged.mid(24, 12));
    expected.replace(84, 16, tagged.mid(84, 16));
    EXPECT_EQ(tagged, expected);
    // Year, month and day come first in the date field, each as a big-endian 16-bit number. The
    // length 6 is given because the literal contains zero bytes and would otherwise end at the
    // first one.
    EXPECT_EQ(tagged.mid(24, 6), QByteArray("\x07\xEA\x00\x01\x00\x01", 6));
    EXPECT_TRUE(ImageIO::readInfo(path("grey.tif")).iccProfile.isEmpty());
}

TEST_F(ImageIOTest, ReplacingAFileLeavesNoTemporaryAndFailuresLeaveTheTargetAlone) {
    const QString file = path("target.tif");
    writeBytes(file, "old content");
    auto rgb = randomBuffer(4, 4, 3, 1, 1, 255);
    ImageIO io;
    io.writeImage(QString(), file, rgb, 0.8f);
    // Comparing the whole listing shows two things at once: the target is there, and nothing else
    // is.
    EXPECT_EQ(files(), QStringList{"target.tif"});
    io.readImage(file);
    EXPECT_EQ(maxDifference(*io.currentImageBuffer(), *rgb), 0);

    // Taken from the good file after the successful write. The first failing call below has this
    // very file as its target, so a writer that touched the target too early would change these
    // bytes.
    const QByteArray before = readBytes(file);
    // A buffer that no format can hold.
    auto bad = std::make_shared<VTImageBuffer>(Rect(0, 0, 4, 4), 4, 3);
    // Three causes of failure: four bytes per sample in the buffer, a suffix that can't be
    // written, and a folder that doesn't exist. The listing at the end also shows that no
    // target.png was started.
    EXPECT_THROW(io.writeImage(file, file, bad, 0.8f), ImageIOException);
    EXPECT_THROW(io.writeImage(file, path("target.png"), rgb, 0.8f), ImageIOException);
    EXPECT_THROW(io.writeImage(file, path("missing/folder/x.jpg"), rgb, 0.8f), ImageIOException);
    EXPECT_EQ(readBytes(file), before);
    EXPECT_EQ(files(), QStringList{"target.tif"});
}

// Damaged and unsupported files give ImageIOException naming the file.
TEST_F(ImageIOTest, BadFilesGiveAnExceptionNamingTheFile) {
    ImageIO::writeFile(path("good.jpg"), *smoothBuffer(40, 30, 3), PixelFormat::rgb(), ImageFileInfo(), 0.9f);
    ImageFileInfo lzw;
    lzw.compression = ImageFileInfo::Compression::Lzw;
    ImageIO::writeFile(path("good.tif"), *smoothBuffer(40, 30, 3), PixelFormat::rgb(), lzw, 0.9f);
    const QByteArray jpeg = readBytes(path("good.jpg"));
    const QByteArray tiff = readBytes(path("good.tif"));

    // Builds the directory of a TIFF with one strip. Each entry is tag, type, count and value,
    // with type 3 for 16-bit and type 4 for 32-bit numbers. Tags 256 and 257 are width and height,
    // 258 the bits, 262 the photometric, 277 the samples per pixel, 278 the rows per strip and 279
    // the strip's byte count.
    auto shortEntries = [](std::uint16_t bits, std::uint16_t spp, std::uint16_t photometric, std::uint32_t w,
                           std::uint32_t h) {
        return std::vector<TiffEntry>{{256, 4, 1, w},           {257, 4, 1, h},   {258, 3, 1, bits},
                                      {259, 3, 1, 1},           {262, 3, 1, photometric},
                                      {273, 4, 1, 0},           {277, 3, 1, spp}, {278, 4, 1, h},
                                      {279, 4, 1, w * h * spp * bits / 8}};
    };
    // 4 × 4 samples of 32 bits come to 64 bytes, the same number that is passed to minimalTiff
    // below, so the data size agrees with the directory.
    std::vector<TiffEntry> floatEntries = shortEntries(32, 1, 1, 4, 4);
    floatEntries.push_back({339, 3, 1, 3}); // IEEE floating point
    // One tile of 16 × 16 samples at 3 bits each: 16 × 16 × 3 / 8 = 96 bytes, the byte count in
    // tag 325. Tags 322 and 323 give the tile's sides and 324 its offset.
    std::vector<TiffEntry> tiled = {{256, 4, 1, 16}, {257, 4, 1, 16}, {258, 3, 1, 3},   {259, 3, 1, 1},
                                    {262, 3, 1, 1},  {277, 3, 1, 1},  {322, 3, 1, 16},  {323, 3, 1, 16},
                                    {324, 4, 1, 0},  {325, 4, 1, 96}};
    QByteArray hugeJpeg = jpeg;
    // The SOF0 marker's height and width fields.
    const int sof = hugeJpeg.indexOf("\xFF\xC0");
    // indexOf gives -1 when the marker is missing, and the patches below would then hit unrelated
    // bytes.
    ASSERT_GT(sof, 0);
    // Two marker bytes, a two-byte length and one precision byte come first, so the height starts
    // at offset 5 and the width at 7, both big-endian. 0xFDE8 is 65000, which makes about 12.7 GB
    // of 8-bit RGB.
    hugeJpeg[sof + 5] = char(0xFD);
    hugeJpeg[sof + 6] = char(0xE8);
    hugeJpeg[sof + 7] = char(0xFD);
    hugeJpeg[sof + 8] = char(0xE8);
    // 6000 × 6000 declared over a file of a few kilobytes: within the memory
    // cap, but the data cannot hold it, and the scan runs into the end marker.
    QByteArray shortJpeg = jpeg;
    // 0x1770 is 6000. With three bytes per pixel the picture needs 108,000,000 bytes, below the
    // cap of 268,435,456 set further down, so it isn't refused for its size.
    shortJpeg[sof + 5] = char(0x17);
    shortJpeg[sof + 6] = char(0x70);
    shortJpeg[sof + 7] = char(0x17);
    shortJpeg[sof + 8] = char(0x70);

    // The names matter as well as the bytes: the same text is tried under a JPEG and a TIFF
    // suffix.
    struct Case {
        const char* name;
        QByteArray bytes;
        ImageIOException::Kind kind;
    } cases[] = {
        {"empty.jpg", QByteArray(), ImageIOException::Kind::CorruptData},
        {"empty.tif", QByteArray(), ImageIOException::Kind::CorruptData},
        {"truncated.jpg", jpeg.left(jpeg.size() / 2), ImageIOException::Kind::CorruptData},
        {"header-only.jpg", jpeg.left(200), ImageIOException::Kind::CorruptData},
        {"truncated.tif", tiff.left(tiff.size() / 3), ImageIOException::Kind::CorruptData},
        {"text.jpg", "not an image at all", ImageIOException::Kind::CorruptData},
        {"text.tif", "not an image at all", ImageIOException::Kind::CorruptData},
        {"float.tif", minimalTiff(floatEntries, 64), ImageIOException::Kind::UnsupportedFormat},
        {"palette.tif", paletteTiff(), ImageIOException::Kind::UnsupportedFormat},
        {"tiled3bit.tif", minimalTiff(tiled, 96), ImageIOException::Kind::UnsupportedFormat},
        {"huge.tif", minimalTiff(shortEntries(8, 3, 2, 100000, 100000), 16),
         ImageIOException::Kind::TooLarge},
        {"huge.jpg", hugeJpeg, ImageIOException::Kind::TooLarge},
        {"declared-6000.jpg", shortJpeg, ImageIOException::Kind::CorruptData},
        {"pages.tif", twoPageTiff(), ImageIOException::Kind::UnsupportedFormat},
    };
    // The cap is static and applies to later tests too, so its old value is kept here and put back
    // after the loop.
    const std::int64_t savedCap = ImageIO::maxImageBytes();
    ImageIO::setMaxImageBytes(std::int64_t(256) << 20);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QString file = path(c.name);
        writeBytes(file, c.bytes);
        ImageIO io;
        try {
            io.readImage(file);
            // Reached only when the read succeeds. ADD_FAILURE records the failure without
            // returning, so the remaining cases still run.
            ADD_FAILURE() << "no exception";
        } catch (const ImageIOException& e) {
            EXPECT_EQ(e.kind(), c.kind) << e.message().toStdString();
            EXPECT_TRUE(e.message().contains(file)) << e.message().toStdString();
        }
    }
    ImageIO::setMaxImageBytes(savedCap);

    ImageIO io;
    EXPECT_THROW(io.readImage(path("does-not-exist.jpg")), ImageIOException);
    EXPECT_THROW(io.readImage(path("good.png")), ImageIOException);
}

// Other readers show a JPEG with damaged scan data; so do we, saying which file.
TEST_F(ImageIOTest, CorruptScanDataRendersWithAWarningNamingTheFile) {
    ImageIO::writeFile(path("good.jpg"), *smoothBuffer(64, 64, 3), PixelFormat::rgb(), ImageFileInfo(), 0.9f);
    QByteArray bytes = readBytes(path("good.jpg"));
    const int sos = bytes.indexOf("\xFF\xDA");
    // The search result is checked before it is used, as the position to damage is worked out from
    // it.
    ASSERT_GT(sos, 0);
    // A stray restart marker inside the entropy-coded data.
    const int at = sos + (bytes.size() - sos) / 2;
    // In coded data 0xFF introduces a marker, and 0xD3 is one of the restart markers, which run
    // from 0xD0 to 0xD7.
    bytes[at] = char(0xFF);
    bytes[at + 1] = char(0xD3);
    writeBytes(path("damaged.jpg"), bytes);
    QStringList warnings;
    // The pointer is set before the handler is installed, so no warning is missed. Afterwards the
    // old handler goes back in before the pointer is cleared.
    capturedWarnings = &warnings;
    previousHandler = qInstallMessageHandler(captureWarning);
    ImageIO io;
    // An EXPECT, because an ASSERT would return here on failure and leave the handler installed
    // with a pointer to a list that no longer exists.
    EXPECT_NO_THROW(io.readImage(path("damaged.jpg")));
    qInstallMessageHandler(previousHandler);
    capturedWarnings = nullptr;
    // An ASSERT, since warnings[0] is read next and an empty list has no such element.
    ASSERT_EQ(warnings.size(), 1) << warnings.join("\n").toStdString();
    EXPECT_TRUE(warnings[0].contains(path("damaged.jpg"))) << warnings[0].toStdString();
    EXPECT_TRUE(warnings[0].contains("Corrupt JPEG data")) << warnings[0].toStdString();
    // The window learns it from the reader; a good file read next clears it.
    EXPECT_TRUE(io.readWarning().contains(path("damaged.jpg"))) << io.readWarning().toStdString();
    io.readImage(path("good.jpg"));
    EXPECT_TRUE(io.readWarning().isEmpty());
}

// A cancel while a big JPEG decodes ends the read at once, not after it; the
// same reader then reads the file whole.
TEST_F(ImageIOTest, AStopRequestEndsAJpegDecodeSoonAfterItIsMade) {
    ImageIO::writeFile(path("big.jpg"), *smoothBuffer(1200, 900, 3), PixelFormat::rgb(), ImageFileInfo(),
                       0.9f);
    ImageIO io;
    int asked = 0;
    int stopAt = 3;
    // Answers no twice and yes from the third call on. Both numbers are captured by reference, so
    // changing them later alters the answers without setting a new callback.
    io.setStopRequest([&] { return ++asked >= stopAt; });
    try {
        io.readImage(path("big.jpg"));
        ADD_FAILURE() << "the read was not stopped";
    } catch (const ImageIOException& e) {
        EXPECT_EQ(e.kind(), ImageIOException::Kind::Cancelled);
        EXPECT_TRUE(e.message().contains(path("big.jpg"))) << e.message().toStdString();
    }
    // Equality means that the reader asked no more after the first yes.
    EXPECT_EQ(asked, stopAt);
    // Far more calls than the read makes, so the same callback now lets it run to the end.
    stopAt = 1 << 30;
    asked = 0;
    ASSERT_NO_THROW(io.readImage(path("big.jpg")));
    // A reader that asked only at the start and end would make a cancel wait for the whole decode;
    // more than ten calls show that it asks along the way.
    EXPECT_GT(asked, 10);
    EXPECT_EQ(io.currentImageBuffer()->width(), 1200);
}

// Flipped bytes anywhere in a file either still decode or give the exception.
TEST_F(ImageIOTest, CorruptedBytesNeverCrash) {
    ImageIO::writeFile(path("good.jpg"), *smoothBuffer(32, 32, 3), PixelFormat::rgb(), ImageFileInfo(), 0.9f);
    ImageIO::writeFile(path("good.tif"), *smoothBuffer(32, 32, 3), PixelFormat::rgb(), ImageFileInfo(), 0.9f);
    for (const char* name : {"good.jpg", "good.tif"}) {
        const QByteArray original = readBytes(path(name));
        // The fixed seed gives the same damage on each run, so a crash can be reproduced.
        std::mt19937 rng(5);
        for (int i = 0; i < 150; ++i) {
            QByteArray bytes = original;
            // Overwrites at most four bytes: a position can come up twice, and the new value can
            // equal the old one.
            for (int k = 0; k < 4; ++k)
                bytes[int(rng() % unsigned(bytes.size()))] = char(rng());
            ImageIO io;
            // A damaged size field can ask for more memory than there is, so bad_alloc is accepted
            // next to ImageIOException. Another type of exception would leave the test body and
            // fail the test.
            try {
                io.readImageData(reinterpret_cast<const std::uint8_t*>(bytes.constData()), std::size_t(bytes.size()),
                                 name);
            } catch (const ImageIOException&) {
            } catch (const std::bad_alloc&) {
            }
        }
    }
}

// Other tools read what we write: orientation, resolution and creator tool.
TEST_F(ImageIOTest, MetadataIsReadableByExiftool) {
    // The tool is looked up on the PATH; a machine without it skips the test and doesn't fail it.
    const QString exiftool = QStandardPaths::findExecutable("exiftool");
    if (exiftool.isEmpty())
        GTEST_SKIP() << "exiftool is not installed";
    ImageFileInfo info;
    info.orientation = 8;
    info.xResolution = 300;
    info.yResolution = 300;
    info.creatorTool = "Metadata Check";
    for (const char* name : {"meta.jpg", "meta.tif"}) {
        SCOPED_TRACE(name);
        ImageIO::writeFile(path(name), *smoothBuffer(8, 8, 3), PixelFormat::rgb(), info, 0.9f);
        QProcess p;
        // The three -s options leave the bare values, one to a line, and -n prints numbers, so the
        // orientation comes as 8 and not in words. The values follow the order of the options.
        p.start(exiftool, {"-s", "-s", "-s", "-n", "-Orientation", "-XResolution", "-XMP:CreatorTool", path(name)});
        ASSERT_TRUE(p.waitForFinished(20000));
        const QStringList lines = QString::fromUtf8(p.readAllStandardOutput()).split('\n', Qt::SkipEmptyParts);
        // A tag that is missing prints no line, so three lines mean that all three were found; the
        // indexing below depends on it.
        ASSERT_EQ(lines.size(), 3) << p.readAllStandardError().toStdString();
        EXPECT_EQ(lines[0], "8");
        EXPECT_EQ(lines[1], "300");
        EXPECT_EQ(lines[2], "Metadata Check");
    }
    const QString tiffinfo = QStandardPaths::findExecutable("tiffinfo");
    // tiffinfo is a bonus check: without it the test ends here and passes on what exiftool
    // reported.
    if (tiffinfo.isEmpty())
        return;
    QProcess p;
    p.start(tiffinfo, {path("meta.tif")});
    ASSERT_TRUE(p.waitForFinished(20000));
    const QString out = QString::fromUtf8(p.readAllStandardOutput());
    EXPECT_TRUE(out.contains("Resolution: 300, 300 pixels/inch")) << out.toStdString();
    EXPECT_TRUE(out.contains("Software: Metadata Check")) << out.toStdString();
    // Orientation 8 means that the first stored row is the left edge of the picture and the first
    // stored column its bottom edge.
    EXPECT_TRUE(out.contains("Orientation: row 0 lhs, col 0 bottom")) << out.toStdString();
}

namespace {

// A file sample that no simple pattern predicts.
std::uint16_t patternSample(std::uint32_t x, std::uint32_t y, std::uint32_t c, int bits) {
    // Multiplying by large odd constants and mixing the bits makes a sample from a wrong row,
    // column or channel unlikely to match. The value depends on the arguments alone, so tests
    // compute what they expect again instead of keeping a copy. The unsigned arithmetic may wrap,
    // which is well defined.
    std::uint32_t h = x * 73856093u ^ y * 19349663u ^ c * 83492791u;
    h ^= h >> 13;
    h *= 0x5bd1e995u;
    h ^= h >> 15;
    return std::uint16_t(bits == 8 ? h & 0xFF : h & 0xFFFF);
}

// The tests fill this by position in braces, so reordering the fields would silently change the
// cases. The two damage fields come last and stay at -1 unless a test sets them.
struct StripFile {
    std::uint32_t width, height;
    std::uint16_t samples, bits, compression;
    // The last strip is shorter when the height is not a multiple of this.
    std::uint32_t rowsPerStrip;
    bool bigEndian;
    // A strip left unwritten (no bytes), or -1.
    int missingStrip = -1;
    // A strip written with only its first row, or -1.
    int shortStrip = -1;
};

// Writes the file with libtiff itself, strip by strip.
void writeStripFile(const QString& file, const StripFile& s) {
    // In libtiff's mode string "b" and "l" choose big-endian and little-endian byte order; the "b"
    // is not the binary flag of fopen.
    TIFF* t = TIFFOpen(QFile::encodeName(file).constData(), s.bigEndian ? "wb" : "wl");
    ASSERT_TRUE(t);
    TIFFSetField(t, TIFFTAG_IMAGEWIDTH, s.width);
    TIFFSetField(t, TIFFTAG_IMAGELENGTH, s.height);
    TIFFSetField(t, TIFFTAG_BITSPERSAMPLE, s.bits);
    TIFFSetField(t, TIFFTAG_SAMPLESPERPIXEL, s.samples);
    TIFFSetField(t, TIFFTAG_PHOTOMETRIC, s.samples >= 3 ? PHOTOMETRIC_RGB : PHOTOMETRIC_MINISBLACK);
    TIFFSetField(t, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG);
    // Two or four samples mean grey or RGB with an extra channel, and this tag declares it as
    // alpha that isn't multiplied into the colours.
    if (s.samples == 4 || s.samples == 2) {
        const std::uint16_t extra = EXTRASAMPLE_UNASSALPHA;
        TIFFSetField(t, TIFFTAG_EXTRASAMPLES, std::uint16_t(1), &extra);
    }
    TIFFSetField(t, TIFFTAG_COMPRESSION, s.compression);
    // The predictor belongs to the LZW and Deflate codecs, so the compression has to be set before
    // it. It stores differences between neighbouring samples, which the reader has to undo for
    // each row.
    if (s.compression != COMPRESSION_NONE)
        TIFFSetField(t, TIFFTAG_PREDICTOR, PREDICTOR_HORIZONTAL);
    TIFFSetField(t, TIFFTAG_ROWSPERSTRIP, s.rowsPerStrip);
    const std::size_t rowSamples = std::size_t(s.width) * s.samples;
    std::vector<std::uint16_t> values(rowSamples * s.rowsPerStrip);
    std::vector<std::uint8_t> bytes(values.size() * (s.bits / 8));
    // Rounded up so that a partial strip counts: 501 rows at 29 per strip give (501 + 28) / 29 =
    // 18 strips, and the last one holds 501 - 17 × 29 = 8 rows.
    const std::uint32_t strips = (s.height + s.rowsPerStrip - 1) / s.rowsPerStrip;
    for (std::uint32_t strip = 0; strip < strips; ++strip) {
        const std::uint32_t y0 = strip * s.rowsPerStrip;
        const std::uint32_t rows = std::min(s.rowsPerStrip, s.height - y0);
        for (std::uint32_t i = 0; i < rows * rowSamples; ++i) {
            // i runs through the samples of the strip. With 700 × 3 = 2100 samples per row, i =
            // 2104 is sample 4 of the strip's second row, which is x = 1 and channel 1.
            const std::uint32_t y = y0 + std::uint32_t(i / rowSamples),
                                x = std::uint32_t(i % rowSamples) / s.samples;
            values[i] = patternSample(x, y, std::uint32_t(i % s.samples), s.bits);
            if (s.bits == 8)
                bytes[i] = std::uint8_t(values[i]);
        }
        // The directory still lists a skipped strip, but with a byte count of 0.
        if (int(strip) == s.missingStrip)
            continue;
        void* data = s.bits == 8 ? static_cast<void*>(bytes.data()) : static_cast<void*>(values.data());
        // With one row in place of ten, a compressed strip decodes to too little data, and an
        // uncompressed one has too small a byte count.
        const std::uint32_t written = int(strip) == s.shortStrip ? 1 : rows;
        ASSERT_GE(TIFFWriteEncodedStrip(t, strip, data, tmsize_t(written * rowSamples * (s.bits / 8))), 0);
    }
    // Called explicitly because it reports success, while TIFFClose returns nothing.
    ASSERT_TRUE(TIFFWriteDirectory(t));
    TIFFClose(t);
}

} // namespace

// Files of many megabytes are read by several threads at once; every sample
// still lands where it belongs, for each compression, byte order, strip height
// and depth.
TEST_F(ImageIOTest, LargeStripTiffsReadEverySampleInPlace) {
    // The strip heights cover one row per strip, the whole picture in a single strip, and strips
    // that don't divide the height: 501 rows at 8 make 62 full strips and one of 5 rows.
    const StripFile cases[] = {
        {700, 501, 3, 16, COMPRESSION_NONE, 29, false},
        {700, 501, 3, 16, COMPRESSION_NONE, 1, true},
        {700, 501, 3, 16, COMPRESSION_LZW, 8, false},
        {600, 499, 4, 16, COMPRESSION_ADOBE_DEFLATE, 64, true},
        {1200, 503, 4, 8, COMPRESSION_LZW, 17, false},
        {1500, 1000, 1, 16, COMPRESSION_NONE, 1000, false},
    };
    int n = 0;
    for (const StripFile& c : cases) {
        SCOPED_TRACE(n);
        const QString file = path(QString("strips%1.tif").arg(n++));
        writeStripFile(file, c);
        ImageIO io;
        io.readImage(file, ImageIO::Layout::AsStored);
        const VTImageBuffer& b = *io.currentImageBuffer();
        ASSERT_EQ(b.width(), int(c.width));
        ASSERT_EQ(b.height(), int(c.height));
        ASSERT_EQ(b.channels, int(c.samples));
        for (std::uint32_t y = 0; y < c.height; ++y) {
            const uchar* row = b.pixelAddress(0, int(y));
            for (std::uint32_t i = 0; i < c.width * c.samples; ++i) {
                // Here file is the sample as the file holds it, hiding the path of the same name.
                const std::uint16_t file = patternSample(i / c.samples, y, i % c.samples, c.bits);
                const std::uint16_t got =
                    c.bits == 8 ? row[i] : reinterpret_cast<const std::uint16_t*>(row)[i];
                // Eight-bit samples are read unchanged, while 16-bit ones are moved onto the model
                // scale.
                ASSERT_EQ(got, c.bits == 8 ? file : fileToModel16(file))
                    << "x " << i / c.samples << " y " << y;
            }
        }
    }
}

// A strip missing or cut short in the middle of a large file gives the
// exception naming the file, whichever thread meets it.
TEST_F(ImageIOTest, LargeTiffWithADamagedStripGivesAnException) {
    // 500 rows at 10 per strip make strips 0 to 49, so the damage sits near the start, further
    // down, and in the very last strip.
    StripFile missing{700, 500, 3, 16, COMPRESSION_NONE, 10, false};
    missing.missingStrip = 37;
    StripFile missingLzw{700, 500, 3, 16, COMPRESSION_LZW, 10, false};
    missingLzw.missingStrip = 3;
    StripFile cut{700, 500, 3, 16, COMPRESSION_LZW, 10, true};
    cut.shortStrip = 40;
    StripFile cutPlain{700, 500, 3, 16, COMPRESSION_NONE, 10, false};
    cutPlain.shortStrip = 49;
    int n = 0;
    for (const StripFile& c : {missing, missingLzw, cut, cutPlain}) {
        SCOPED_TRACE(n);
        const QString file = path(QString("damaged%1.tif").arg(n++));
        writeStripFile(file, c);
        ImageIO io;
        try {
            io.readImage(file);
            ADD_FAILURE() << "no exception";
        } catch (const ImageIOException& e) {
            EXPECT_EQ(e.kind(), ImageIOException::Kind::CorruptData) << e.message().toStdString();
            // The exception must still carry the path when the damage is met on a worker thread
            // and not on the one that called readImage.
            EXPECT_TRUE(e.message().contains(file)) << e.message().toStdString();
        }
    }
}

// Rows filled by several threads are written in order: the file holds every
// model sample on the file scale, and reads back to exactly the same samples.
TEST_F(ImageIOTest, LargeTiffsWriteEveryRowInPlace) {
    struct Case {
        int channels, bytes;
        ImageFileInfo::Compression compression;
    } cases[] = {
        {3, 2, ImageFileInfo::Compression::None},
        {3, 2, ImageFileInfo::Compression::Lzw},
        {4, 2, ImageFileInfo::Compression::Deflate},
        {4, 1, ImageFileInfo::Compression::None},
        {3, 1, ImageFileInfo::Compression::Lzw},
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(n);
        auto buffer = randomBuffer(850, 550, c.channels, c.bytes, unsigned(n), c.bytes == 1 ? 255 : 32768);
        ImageFileInfo info;
        info.storedFormat = PixelFormat::make(PixelFormat::kModeRGB, 3, c.channels == 4);
        info.bitsPerSample = c.bytes * 8;
        info.compression = c.compression;
        const QString file = path(QString("written%1.tif").arg(n++));
        ImageIO::writeFile(file, *buffer, info.storedFormat, info, 0.9f);

        // libtiff reads the file first, so an error made alike by ImageIO's writer and reader
        // can't cancel itself out. The round trip through ImageIO follows.
        TIFF* t = TIFFOpen(QFile::encodeName(file).constData(), "r");
        ASSERT_TRUE(t);
        std::vector<std::uint8_t> row(std::size_t(TIFFScanlineSize(t)));
        // Confirms channel count and depth together, for example 850 × 3 × 2 = 5100 bytes, and
        // keeps the comparison below within the row.
        ASSERT_EQ(row.size(), std::size_t(850 * c.channels * c.bytes));
        for (int y = 0; y < 550; ++y) {
            // Rows are read in ascending order, since a compressed strip can't be entered in the
            // middle.
            ASSERT_EQ(TIFFReadScanline(t, row.data(), std::uint32_t(y), 0), 1);
            const uchar* model = buffer->pixelAddress(0, y);
            for (int i = 0; i < 850 * c.channels; ++i) {
                if (c.bytes == 1)
                    ASSERT_EQ(row[std::size_t(i)], model[i]) << i << " " << y;
                else
                    ASSERT_EQ(reinterpret_cast<const std::uint16_t*>(row.data())[i],
                              modelToFile16(reinterpret_cast<const std::uint16_t*>(model)[i]))
                        << i << " " << y;
            }
        }
        TIFFClose(t);

        ImageIO io;
        io.readImage(file, ImageIO::Layout::AsStored);
        EXPECT_EQ(maxDifference(*io.currentImageBuffer(), *buffer), 0);
    }
}

// Flipped bytes in the strips of a file read by several threads either still
// decode or give the exception.
TEST_F(ImageIOTest, CorruptedLargeTiffsNeverCrash) {
    const QString file = path("large.tif");
    writeStripFile(file, {700, 500, 3, 16, COMPRESSION_LZW, 10, false});
    const QByteArray original = readBytes(file);
    std::mt19937 rng(9);
    for (int i = 0; i < 20; ++i) {
        QByteArray bytes = original;
        // The strips take up far more of the file than the directory does, so the 16 bytes mostly
        // hit coded data that the threads decode.
        for (int k = 0; k < 16; ++k)
            bytes[int(rng() % unsigned(bytes.size()))] = char(rng());
        ImageIO io;
        try {
            io.readImageData(reinterpret_cast<const std::uint8_t*>(bytes.constData()),
                             std::size_t(bytes.size()), "large.tif");
        } catch (const ImageIOException& e) {
            EXPECT_TRUE(e.message().contains("large.tif")) << e.message().toStdString();
        } catch (const std::bad_alloc&) {
        }
    }
}

namespace {

// The samples of a 16-bit TIFF as the file holds them, pixel by pixel.
std::vector<std::uint16_t> storedSamples(const QString& file) {
    // An unreadable file gives an empty vector, so callers check the size before they index into
    // the result.
    const std::unique_ptr<FileSamples> samples = readFileSamples(file);
    if (!samples)
        return {};
    // Two bytes make one sample, so the byte count is halved. The returned vector is a copy, as
    // samples frees its bytes on return.
    const auto* first = reinterpret_cast<const std::uint16_t*>(samples->bytes.data());
    return std::vector<std::uint16_t>(first, first + samples->bytes.size() / 2);
}

// A tiled 16-bit RGB file of pattern samples.
void writeTiledFile(const QString& file, std::uint32_t width, std::uint32_t height) {
    TIFF* t = TIFFOpen(QFile::encodeName(file).constData(), "w");
    ASSERT_TRUE(t);
    TIFFSetField(t, TIFFTAG_IMAGEWIDTH, width);
    TIFFSetField(t, TIFFTAG_IMAGELENGTH, height);
    TIFFSetField(t, TIFFTAG_BITSPERSAMPLE, 16);
    TIFFSetField(t, TIFFTAG_SAMPLESPERPIXEL, 3);
    TIFFSetField(t, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_RGB);
    TIFFSetField(t, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG);
    TIFFSetField(t, TIFFTAG_COMPRESSION, COMPRESSION_LZW);
    // TIFF wants tile sides that are multiples of 16, which 64 and 48 are.
    TIFFSetField(t, TIFFTAG_TILEWIDTH, 64);
    TIFFSetField(t, TIFFTAG_TILELENGTH, 48);
    std::vector<std::uint16_t> tile(64 * 48 * 3);
    // Tiles at the right and bottom edges are written whole although they reach past the picture:
    // at a width of 300 the fifth column of tiles starts at 256 and runs to 319.
    for (std::uint32_t y0 = 0; y0 < height; y0 += 48)
        for (std::uint32_t x0 = 0; x0 < width; x0 += 64) {
            // i / 3 is the pixel within the tile. For i = 200 that is pixel 66, which is column 2
            // of row 1, and 200 % 3 gives channel 2.
            for (std::uint32_t i = 0; i < tile.size(); ++i)
                tile[i] = patternSample(x0 + i / 3 % 64, y0 + i / 3 / 64, i % 3, 16);
            ASSERT_GE(TIFFWriteTile(t, tile.data(), x0, y0, 0, 0), 0);
        }
    ASSERT_TRUE(TIFFWriteDirectory(t));
    TIFFClose(t);
}

} // namespace

// The model holds half a 16-bit file's levels: a render written back over its own file keeps
// every sample it left as the file's own, bit for bit, and writes the samples it changed scaled as
// ever, whether the rows go out as they are made or all at once (by several threads), for RGB,
// alpha, grey and tiles.
TEST_F(ImageIOTest, ASixteenBitTiffKeepsItsOwnSamplesWhereTheRenderLeftThem) {
    struct Case {
        const char* name;
        StripFile strips; // samples 0: the tiled file
        bool streamed;
    } cases[] = {
        {"rgb", {700, 501, 3, 16, COMPRESSION_NONE, 29, false}, false},
        {"rgb streamed", {700, 501, 3, 16, COMPRESSION_NONE, 29, false}, true},
        {"rgba lzw", {600, 499, 4, 16, COMPRESSION_LZW, 64, true}, false},
        {"rgba streamed", {600, 499, 4, 16, COMPRESSION_ADOBE_DEFLATE, 7, false}, true},
        {"grey", {500, 300, 1, 16, COMPRESSION_LZW, 300, false}, false},
        {"grey alpha streamed", {500, 300, 2, 16, COMPRESSION_NONE, 1, false}, true},
        {"tiled", {300, 200, 0, 16, COMPRESSION_LZW, 0, false}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QString file = path(QString(c.name).replace(' ', '_') + ".tif");
        if (c.strips.samples == 0)
            writeTiledFile(file, c.strips.width, c.strips.height);
        else
            writeStripFile(file, c.strips);
        // These are the file's own samples, taken without going through the model scale, where
        // neighbouring values would fall together.
        const std::vector<std::uint16_t> before = storedSamples(file);
        ImageIO io;
        io.readImage(file);
        // The render: a block of colour replaced, and elsewhere the red alone of one pixel in seven.
        auto picture = std::make_shared<VTImageBuffer>(io.currentImageBuffer()->bounds, 2,
                                                       io.currentImageBuffer()->channels);
        // The edits go into a copy, so the reader's own buffer stays as it was read.
        picture->copyRectFrom(picture->bounds, *io.currentImageBuffer());
        const int w = picture->width(), h = picture->height(), channels = picture->channels;
        // A block of 100 × 60 = 6000 pixels.
        const auto changedColour = [&](int x, int y) { return x >= 40 && x < 140 && y >= 30 && y < 90; };
        for (int y = 0; y < h; ++y) {
            auto* row = reinterpret_cast<std::uint16_t*>(picture->pixelAddress(0, y));
            for (int x = 0; x < w; ++x) {
                // In the block all three channels take one new value from the red. Modulo 32769
                // keeps it within 0 to 32768: 32000 + 1000 + 40 becomes 271. Elsewhere the red
                // moves by a single level, down or, from 0, up, which is the smallest change the
                // writer has to notice.
                std::uint16_t* p = row + x * channels;
                if (changedColour(x, y))
                    p[0] = p[1] = p[2] = std::uint16_t((p[0] + 1000 + x) % 32769);
                else if ((x + y) % 7 == 0)
                    p[0] = std::uint16_t(p[0] == 0 ? 1 : p[0] - 1);
            }
        }
        const QString out = path("out.tif");
        if (c.streamed) {
            ImageIO::RowFlow flow;
            // The picture is finished before the write starts, so each question gets a yes; only
            // the streamed route through the writer differs from the other branch.
            flow.ready = [](std::int32_t) { return true; };
            io.writeImage(file, out, picture, 0.8f, &flow);
        } else {
            io.writeImage(file, out, picture, 0.8f);
        }
        const std::vector<std::uint16_t> after = storedSamples(out);
        ASSERT_EQ(after.size(), before.size());
        // Samples per pixel follow from the totals: 300000 samples over 500 × 300 pixels make 2,
        // grey with alpha. With colours being 1 or 3, the sample at that index, if there is one,
        // is the alpha.
        const int stored = int(before.size() / std::size_t(w) / std::size_t(h)),
                  colours = stored >= 3 ? 3 : 1;
        int kept = 0, moved = 0, wrong = 0;
        for (int y = 0; y < h; ++y) {
            const auto* model = reinterpret_cast<const std::uint16_t*>(picture->pixelAddress(0, y));
            for (int x = 0; x < w; ++x) {
                const std::uint16_t* m = model + x * channels;
                for (int s = 0; s < stored; ++s) {
                    const std::size_t i =
                        (std::size_t(y) * std::size_t(w) + std::size_t(x)) * std::size_t(stored) +
                        std::size_t(s);
                    const bool alpha = s == colours;
                    // Alpha was never edited. An RGB sample counts as changed when its model value
                    // no longer fits the file's sample, since a new value in the block may happen
                    // to match the old one. A grey sample has three model channels behind it, so
                    // the coordinates decide instead.
                    const bool changed = alpha          ? false
                                         : colours == 3 ? !holdsFileSample16(m[s], before[i])
                                                        : changedColour(x, y) || (x + y) % 7 == 0;
                    std::uint16_t expected = before[i];
                    // A changed grey sample is the weighted sum of the three channels, taken after
                    // each was put on the file scale. The weights add up to 1000, and the 500
                    // rounds to nearest.
                    if (changed)
                        expected =
                            colours == 3
                                ? modelToFile16(m[s])
                                : std::uint16_t((299ull * modelToFile16(m[0]) + 587ull * modelToFile16(m[1]) +
                                                 114ull * modelToFile16(m[2]) + 500) /
                                                1000);
                    (changed ? moved : kept) += 1;
                    // Mismatches are counted and reported once for the whole picture, not one
                    // message for each sample.
                    wrong += after[i] != expected;
                }
            }
        }
        EXPECT_EQ(wrong, 0) << kept << " kept, " << moved << " changed";
        // Guards against a test that passes because nothing was changed. Even grey, with one
        // sample per pixel, has 6000 from the block, and the single pixels outside it add more.
        EXPECT_GT(moved, 6000);
        EXPECT_GT(kept, moved);
    }
}

// The original is read again as the render is written: one that has changed since (another
// size, a damaged strip, or no longer there) leaves the write as it ever was, never failed.
TEST_F(ImageIOTest, ASixteenBitOriginalThatChangedSinceItsReadLeavesTheWriteAsBefore) {
    const QString file = path("original.tif");
    writeStripFile(file, {300, 200, 3, 16, COMPRESSION_LZW, 10, false});
    ImageIO io;
    io.readImage(file);
    const std::shared_ptr<VTImageBuffer> picture = io.currentImageBuffer();
    StripFile damaged{300, 200, 3, 16, COMPRESSION_LZW, 10, false};
    // Strip 4 covers rows 40 to 49. The rest of the file holds the same pattern samples as the
    // original, so the rows above can still supply theirs.
    damaged.missingStrip = 4;
    // One pixel wider than the picture, so its samples no longer line up with it.
    StripFile other{301, 200, 3, 16, COMPRESSION_LZW, 10, false};
    // The null pointer stands for an original that is gone; the cast gives all three list elements
    // the same type.
    for (const StripFile* now : {&damaged, &other, static_cast<StripFile*>(nullptr)}) {
        SCOPED_TRACE(now ? now->width : 0);
        const QString changed = path("changed.tif");
        // Clears the previous round's file, so the last round really finds nothing at this path.
        QFile::remove(changed);
        if (now)
            writeStripFile(changed, *now);
        const QString out = path("out.tif");
        // The picture came from original.tif, but changed.tif is named as its original, which
        // plays the part of a file altered between reading and writing.
        ASSERT_NO_THROW(io.writeImage(changed, out, picture, 0.8f));
        const std::vector<std::uint16_t> written = storedSamples(out);
        ASSERT_EQ(written.size(), std::size_t(300 * 200 * 3));
        int wrong = 0, kept = 0;
        for (int y = 0; y < 200; ++y) {
            const auto* model = reinterpret_cast<const std::uint16_t*>(picture->pixelAddress(0, y));
            for (int i = 0; i < 300 * 3; ++i) {
                // A row has 300 × 3 = 900 samples.
                const std::uint16_t v = written[std::size_t(y) * 900 + std::size_t(i)];
                // Holds for both kinds of right output: a sample kept from the original, and one
                // scaled from the model.
                wrong += !holdsFileSample16(model[i], v);
                // Counts samples that plain scaling would not have given, so they must have come
                // from the original. Kept samples that happen to equal the scaled value are not
                // counted.
                kept += v != modelToFile16(model[i]);
            }
        }
        EXPECT_EQ(wrong, 0) << "every sample is the picture's";
        if (now == &damaged) {
            EXPECT_GT(kept, 0) << "the rows above the damage are still the file's own";
        } else {
            // With a wrong size or no file there is nothing to keep, so each sample must be
            // exactly the scaled one.
            EXPECT_EQ(kept, 0);
        }
    }
}
