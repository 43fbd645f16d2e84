/*
 * Checks that each seed image in the source tree reads back in its listed pixel format and stays
 * small. One table drives both modes: a plain run only reads the files, while an update run first
 * writes each one from its row and then puts it through the same checks.
 */
#include "ImageTestSupport.h"

#include "app/codecs/ImageIO.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>

using namespace lustrane;
using namespace lustrane::test;

namespace {

struct Seed {
    const char* file;
    PixelFormat format;
    int bits;
    ImageFileInfo::Compression compression;
};

const Seed kSeeds[] = {
    {"jpeg/rgb.jpg", PixelFormat::rgb(), 8, ImageFileInfo::Compression::None},
    {"jpeg/grey.jpg", PixelFormat::make(PixelFormat::kModeGray, 1, false), 8, ImageFileInfo::Compression::None},
    {"jpeg/cmyk.jpg", PixelFormat::make(PixelFormat::kModeCMYK, 4, false), 8, ImageFileInfo::Compression::None},
    {"tiff/rgba-lzw.tif", PixelFormat::rgb(true), 8, ImageFileInfo::Compression::Lzw},
    {"tiff/rgb16-deflate.tif", PixelFormat::rgb(), 16, ImageFileInfo::Compression::Deflate},
    {"tiff/grey.tif", PixelFormat::make(PixelFormat::kModeGray, 1, false), 8, ImageFileInfo::Compression::None},
    {"tiff/cmyk.tif", PixelFormat::make(PixelFormat::kModeCMYK, 4, false), 8, ImageFileInfo::Compression::Lzw},
};

QString seedPath(const char* file) { return QString(LUSTRANE_SOURCE_DIR "/tests/fuzz/seeds/") + file; }

} // namespace

// The fuzzers' seed files are small valid images; LUSTRANE_UPDATE_SEEDS=1
// writes them anew.
TEST(FuzzSeedTest, SeedFilesAreValidImages) {
    const bool update = qEnvironmentVariableIntValue("LUSTRANE_UPDATE_SEEDS") == 1;
    for (const Seed& s : kSeeds) {
        SCOPED_TRACE(s.file);
        const QString file = seedPath(s.file);
        if (update) {
            QDir().mkpath(QFileInfo(file).path());
            ImageFileInfo info;
            info.storedFormat = s.format;
            info.bitsPerSample = s.bits;
            info.compression = s.compression;
            // The check below expects this 6 back, so a seed that lost its orientation on the way
            // fails.
            info.orientation = 6;
            info.xResolution = info.yResolution = 72;
            info.creatorTool = "seed";
            auto pixels = smoothBuffer(9, 7, s.format.totalChannels);
            // smoothBuffer makes one-byte samples only, so the 16-bit row takes random two-byte
            // samples from 0 to 32768 instead. The generator seed is fixed at 1, so the picture
            // does not change from one update to the next.
            if (s.bits == 16)
                pixels = randomBuffer(9, 7, s.format.totalChannels, 2, 1, 32768);
            ImageIO::writeFile(file, *pixels, s.format, info, 0.5f);
        }
        ImageIO io;
        io.readImage(file, ImageIO::Layout::AsStored);
        EXPECT_EQ(io.currentFormat(), s.format);
        EXPECT_EQ(io.currentInfo().orientation, 6);
        EXPECT_LT(QFileInfo(file).size(), 4096);
    }
}
