#include "ProgramTestSupport.h"
#include "tests/support/FileSamplesTestSupport.h"

#include "app/FileNameCodec.h"
#include "app/codecs/ImageIO.h"

#include <gtest/gtest.h>

#include <QCryptographicHash>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QProcessEnvironment>
#include <QTemporaryDir>
#include <QTextCodec>

#include <cstdio>

using namespace lustrane;
using namespace lustrane::test;

// The program itself, as a user runs it without a display.

TEST(ProgramTest, RendersFilesWithASettingAndWritesThemBack) {
    QTemporaryDir dir;
    const QString jpeg = copySample(dir, "landscape.jpg");
    const QString tiff = copySample(dir, "star.tif");
    const QByteArray jpegBefore = digest(jpeg), tiffBefore = digest(tiff);
    const ProgramRun run = runProgram({"-no-ui", "-s:" LUSTRANE_TEST_EFFECT, jpeg, tiff}, dir.path());
    EXPECT_EQ(run.status, 0) << run.errors.toStdString();
    EXPECT_NE(digest(jpeg), jpegBefore);
    EXPECT_NE(digest(tiff), tiffBefore);
    ImageIO io;
    io.readImage(tiff);
    EXPECT_EQ(io.currentFormat(), PixelFormat::rgb(true));
    EXPECT_EQ(io.currentImageBuffer()->width(), 600);
    io.readImage(jpeg);
    EXPECT_EQ(io.currentImageBuffer()->width(), 1200);
}

// Old Latin-1 names, given one by one and inside a folder, are found and
// written back under their own bytes.
TEST(ProgramTest, NamesThatAreNotUtf8AreRenderedInPlace) {
    QTextCodec* previous = QTextCodec::codecForLocale();
    ASSERT_TRUE(installFileNameCodec()); // so that the arguments leave this process as bytes
    QTemporaryDir dir;
    ASSERT_TRUE(QDir(dir.path()).mkdir("folder"));
    const QString sample = copySample(dir, "landscape.jpg");
    const QByteArray folder = QFile::encodeName(dir.path());
    const QByteArray single = folder + "/caf\xE9.jpg", inside = folder + "/folder/b\xFCro.jpg";
    ASSERT_TRUE(QFile::copy(sample, QFile::decodeName(single)));
    ASSERT_EQ(std::rename(QFile::encodeName(sample).constData(), inside.constData()), 0);
    const QByteArray before = digest(QFile::decodeName(single));
    const ProgramRun run = runProgram(
        {"-no-ui", "-s:" LUSTRANE_TEST_EFFECT, QFile::decodeName(single), dir.filePath("folder")}, dir.path());
    EXPECT_EQ(run.status, 0) << run.errors.toStdString();
    EXPECT_TRUE(run.errors.contains("2 files: 2 rendered")) << run.errors.toStdString();
    EXPECT_NE(digest(QFile::decodeName(single)), before);
    EXPECT_NE(digest(QFile::decodeName(inside)), before);
    QTextCodec::setCodecForLocale(previous);
}

TEST(ProgramTest, FailuresGiveAMessageAndAStatusAndLeaveFilesAlone) {
    QTemporaryDir dir;
    const QString jpeg = copySample(dir, "landscape.jpg");
    const QString broken = dir.filePath("broken.jpg");
    {
        QFile f(broken);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("\xFF\xD8\xFF\xE0 not really a JPEG");
    }
    const QByteArray jpegBefore = digest(jpeg), brokenBefore = digest(broken);
    const struct {
        QStringList arguments;
        const char* mentions;
    } cases[] = {
        {{"-no-ui", "-s:No Such Setting Anywhere", jpeg}, "No Such Setting Anywhere"},
        {{"-no-ui", "-s:" LUSTRANE_TEST_EFFECT, broken}, "broken.jpg"},
        {{"-no-ui", "-s:" LUSTRANE_TEST_EFFECT, dir.filePath("missing.jpg")}, "missing.jpg"},
        {{"-no-ui", jpeg}, "-s:"},
        {{"-what"}, "-what"},
    };
    for (const auto& c : cases) {
        const ProgramRun run = runProgram(c.arguments, dir.path());
        EXPECT_NE(run.status, 0) << c.arguments.join(' ').toStdString();
        EXPECT_TRUE(run.errors.contains(c.mentions)) << run.errors.toStdString();
    }
    EXPECT_EQ(digest(jpeg), jpegBefore);
    EXPECT_EQ(digest(broken), brokenBefore);
}

// A link given as the file renders the file it points to and stays a link; a file its
// owner may not write is refused by name, and the rest of the batch still renders.
TEST(ProgramTest, LinksAreWrittenThroughAndReadOnlyFilesRefused) {
    QTemporaryDir dir;
    ASSERT_TRUE(QDir(dir.path()).mkdir("elsewhere"));
    const QString sample = copySample(dir, "landscape.jpg");
    const QString target = dir.filePath("elsewhere/a.jpg"), link = dir.filePath("l.jpg");
    const QString readOnly = dir.filePath("ro.jpg"), writable = dir.filePath("w.jpg");
    ASSERT_TRUE(QFile::copy(sample, target) && QFile::copy(sample, readOnly) &&
                QFile::rename(sample, writable));
    ASSERT_TRUE(QFile::link("elsewhere/a.jpg", link));
    ASSERT_TRUE(QFile::setPermissions(readOnly, QFile::ReadOwner | QFile::ReadGroup | QFile::ReadOther));
    const QByteArray before = digest(writable);
    const ProgramRun run =
        runProgram({"-no-ui", "-s:" LUSTRANE_TEST_EFFECT, link, readOnly, writable}, dir.path());
    EXPECT_EQ(run.status, 1) << run.errors.toStdString();
    EXPECT_TRUE(run.errors.contains("ro.jpg") && run.errors.contains("read-only"))
        << run.errors.toStdString();
    EXPECT_EQ(QFileInfo(link).symLinkTarget(), target);
    EXPECT_NE(digest(target), before);
    EXPECT_NE(digest(writable), before);
    EXPECT_EQ(digest(readOnly), before);
    EXPECT_FALSE(QFileInfo(readOnly).permissions() & QFile::WriteOwner);
    // No temporary file is left beside the link or beside the file it points to.
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden | QDir::System).size(), 3);
    EXPECT_EQ(QDir(dir.filePath("elsewhere")).entryList(QDir::Files | QDir::Hidden).size(), 1);
}

// An effect that draws around a selection finds none in a file of its own: the file is left as it
// was, not saved again, and the run says why and still succeeds.
TEST(ProgramTest, AnEffectThatDrawsAroundASelectionLeavesFilesWithoutOneAsTheyWere) {
    QTemporaryDir dir;
    const QString jpeg = copySample(dir, "landscape.jpg");
    const QString tiff = copySample(dir, "star.tif");
    const QByteArray jpegBefore = digest(jpeg), tiffBefore = digest(tiff);
    const QDateTime jpegTime = QFileInfo(jpeg).lastModified();
    const ProgramRun run = runProgram({"-no-ui", "-s:Corona", jpeg, tiff}, dir.path());
    EXPECT_EQ(run.status, 0) << run.errors.toStdString();
    EXPECT_EQ(digest(jpeg), jpegBefore);
    EXPECT_EQ(digest(tiff), tiffBefore);
    EXPECT_EQ(QFileInfo(jpeg).lastModified(), jpegTime);
    EXPECT_EQ(run.errors.count("Corona draws around a selection; this file has none, left as it is"), 2)
        << run.errors.toStdString();
    EXPECT_TRUE(run.errors.contains("2 files: 0 rendered, 0 failed, 2 left as they were"))
        << run.errors.toStdString();
    EXPECT_TRUE(run.output.isEmpty());
    EXPECT_TRUE(QDir(dir.path()).entryList({"*.lustrane7-*"}, QDir::Files | QDir::Hidden).isEmpty());
}

// The model holds half a 16-bit file's levels: an effect that draws on part of a 16-bit TIFF
// leaves every other sample as the file holds it, bit for bit, in RGB, RGBA with a shape and grey.
TEST(ProgramTest, ASixteenBitTiffKeepsEverySampleWhereNothingIsDrawn) {
    QTemporaryDir dir;
    const Picture16 kinds[] = {Picture16::Rgb, Picture16::RgbaShape, Picture16::Grey};
    for (const char* setting : {"Icicles", "Star"}) {
        SCOPED_TRACE(setting);
        QStringList files, originals;
        int n = 0;
        for (Picture16 kind : kinds) {
            originals << writeSixteenBitGradient(dir.filePath(QString("original%1.tif").arg(n)), kind, 160,
                                                 120);
            files << dir.filePath(QString("picture%1.tif").arg(n++));
            QFile::remove(files.back());
            QFile::copy(originals.back(), files.back());
        }
        const ProgramRun run =
            runProgram(QStringList{"-no-ui", QString("-s:") + setting} + files, dir.path());
        ASSERT_EQ(run.status, 0) << run.errors.toStdString();
        for (int i = 0; i < files.size(); ++i) {
            SCOPED_TRACE(i);
            expectDrawnOnPartAndTheRestKept(originals[i], files[i]);
        }
    }
}
