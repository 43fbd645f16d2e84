#include "ImageTestSupport.h"
#include "TestApplication.h"
#include "app/AppImageIO.h"
#include "app/StandaloneHostAdapter.h"
#include "app/codecs/ImageIO.h"
#include "app/codecs/ImageIOException.h"
#include "app/console/ConsoleRenderDelegate.h"
#include "app/console/TerminalProgress.h"
#include "effects/EffectFilters.h"
#include "filter/EffectFilterFactory.h"
#include "filter/Filter.h"
#include "filter/FilterFactory.h"
#include "filter/ParameterKeys.h"
#include "filter/values/FourCC.h"
#include "render/final/Renderer.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace lustrane::test {
namespace {

QByteArray bytesOf(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
}

// Renders copies of the given files (in the order given by the indices of `order` when set, which
// may name a file again) with an effect, each file read and written beside the render or one step
// after the other; the bytes of every copy afterwards, and the lines told.
struct BatchRun {
    QList<QByteArray> files;
    QStringList lines;
};

BatchRun renderCopies(const QStringList& originals, bool overlap, std::int32_t effect = fourCC("lubW"),
                      const QList<int>& order = {}) {
    QTemporaryDir dir;
    QStringList files;
    for (int i = 0; i < originals.size(); ++i) {
        files << dir.filePath(QStringLiteral("file%1.%2").arg(i).arg(QFileInfo(originals[i]).suffix()));
        QFile::copy(originals[i], files.back());
    }
    QStringList batch = files;
    if (!order.isEmpty()) {
        batch.clear();
        for (int i : order)
            batch << files.at(i);
    }
    StandaloneHostAdapter adapter;
    adapter.addFiles(batch);
    ParameterMap parameters = newParameterMap();
    createFilter(0)->setDefaultParameters(parameters);
    parameters.insert(keys::FilterMode, effect);
    for (int id : adapter.imageIDs())
        adapter.setImageSettings(id, parameters);
    BatchRun run;
    TerminalProgress terminal(
        [&](const QByteArray& text) {
            // The line without its time, which differs from run to run.
            QString line = QString::fromUtf8(text).trimmed();
            line.replace(dir.path(), "<dir>");
            line.replace(QRegularExpression(" [0-9]+\\.[0-9]+ s,"), " s,");
            run.lines << line;
        },
        false, [] { return 0; });
    ConsoleRenderDelegate delegate(&adapter, &terminal,
                                   [](const ParameterMap&) { return QString("Brick Wall"); });
    delegate.setOverlapFiles(overlap);
    Renderer renderer(&adapter, [] { return createFilter(0); });
    renderer.renderToDisk(&delegate, adapter.imageIDs());
    for (const QString& f : files)
        run.files << bytesOf(f);
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden).size(), files.size())
        << "a temporary file left";
    return run;
}

TEST(BatchOverlapTest, FilesReadAndWrittenBesideTheRenderAreTheFilesOfARunInTurn) {
    ensureTestApplication();
    registerEffectFilters();
    AppImageIO::install();
    QTemporaryDir dir;
    const QStringList originals = {dir.filePath("a.jpg"), dir.filePath("b.tif"), dir.filePath("broken.jpg"),
                                   dir.filePath("c.jpg")};
    ImageFileInfo info;
    ImageIO::writeFile(originals[0], *smoothBuffer(300, 200, 3), PixelFormat::rgb(), info, 0.9f);
    ImageIO::writeFile(originals[1], *randomBuffer(120, 90, 3, 2, 5, 32768), PixelFormat::rgb(), info, 1.0f);
    {
        QFile broken(originals[2]);
        ASSERT_TRUE(broken.open(QIODevice::WriteOnly));
        broken.write("not a picture");
    }
    ImageIO::writeFile(originals[3], *randomBuffer(257, 131, 3, 1, 9, 255), PixelFormat::rgb(), info, 0.8f);

    const BatchRun inTurn = renderCopies(originals, false);
    const BatchRun overlapped = renderCopies(originals, true);
    ASSERT_EQ(inTurn.files.size(), 4);
    for (int i : {0, 1, 3})
        EXPECT_NE(inTurn.files[i], bytesOf(originals[i])) << i << ": not rendered";
    EXPECT_EQ(inTurn.files[2], bytesOf(originals[2]));
    for (int i = 0; i < 4; ++i)
        EXPECT_TRUE(overlapped.files[i] == inTurn.files[i]) << i << ": the files differ";
    EXPECT_EQ(overlapped.lines, inTurn.lines);
    ASSERT_EQ(inTurn.lines.size(), 5);
    EXPECT_TRUE(inTurn.lines[2].startsWith("<dir>/file2.jpg: Brick Wall, s, failed: "))
        << inTurn.lines[2].toStdString();
    EXPECT_EQ(inTurn.lines[4], "4 files: 3 rendered, 1 failed");
}

// A TIFF whose header and first strips read, then a run of strips made garbage: the read fails
// only once a good part of the picture has come.
void writeDamagedTiff(const QString& path) {
    ImageFileInfo info;
    info.compression = ImageFileInfo::Compression::Lzw;
    ImageIO::writeFile(path, *smoothBuffer(300, 4000, 3), PixelFormat::rgb(), info, 1.0f);
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadWrite));
    QByteArray bytes = file.readAll();
    const int from = bytes.size() * 6 / 10, to = bytes.size() * 8 / 10;
    for (int i = from; i < to; ++i)
        bytes[i] = char(0xFF ^ (i * 37));
    file.seek(0);
    file.write(bytes);
}

// Pictures taller than a band, so that a file streamed beside the render comes, renders and goes
// in pieces, rendered with effects that read nothing, a margin around each tile, far beyond it, or
// that draw into part of the picture or change none of it: the files and lines are those of the
// same batch run in turn.
TEST(BatchOverlapTest, FilesStreamedBandByBandAreTheFilesOfARunInTurn) {
    ensureTestApplication();
    registerEffectFilters();
    AppImageIO::install();
    QTemporaryDir dir;
    const QStringList originals = {dir.filePath("tall.jpg"), dir.filePath("tall.tif"),
                                   dir.filePath("damaged.tif"), dir.filePath("wide.jpg")};
    ImageFileInfo info;
    ImageIO::writeFile(originals[0], *smoothBuffer(640, 1500, 3), PixelFormat::rgb(), info, 0.9f);
    // Compressed and over a MiB: written in turn, its strips are compressed on several threads.
    ImageFileInfo lzw;
    lzw.compression = ImageFileInfo::Compression::Lzw;
    ImageIO::writeFile(originals[1], *randomBuffer(400, 1100, 3, 2, 7, 32768), PixelFormat::rgb(), lzw, 1.0f);
    writeDamagedTiff(originals[2]);
    ImageIO::writeFile(originals[3], *randomBuffer(900, 520, 3, 1, 3, 255), PixelFormat::rgb(), info, 0.8f);
    {
        ImageIO damaged;
        EXPECT_THROW(damaged.readImage(originals[2]), ImageIOException) << "the damaged file reads";
    }

    const struct {
        const char* name;
        std::int32_t code;
    } effects[] = {{"Brick Wall", fourCC("lubW")},   {"Squint", fourCC("lusQ")},
                   {"Swirl", fourCC("lusL")},        {"Star", fourCC("lusT")},
                   {"Motion Trail", fourCC("lumT")}, {"Corona", fourCC("lucO")}};
    for (const auto& effect : effects) {
        SCOPED_TRACE(effect.name);
        const BatchRun inTurn = renderCopies(originals, false, effect.code);
        const BatchRun streamed = renderCopies(originals, true, effect.code);
        ASSERT_EQ(inTurn.files.size(), originals.size());
        EXPECT_EQ(inTurn.files[2], bytesOf(originals[2])) << "the damaged file was written";
        for (int i = 0; i < originals.size(); ++i)
            EXPECT_TRUE(streamed.files[i] == inTurn.files[i]) << i << ": the files differ";
        EXPECT_EQ(streamed.lines.join('\n').toStdString(), inTurn.lines.join('\n').toStdString());
        ASSERT_EQ(inTurn.lines.size(), originals.size() + 1);
        EXPECT_TRUE(inTurn.lines[2].contains("failed: ")) << inTurn.lines[2].toStdString();
        EXPECT_FALSE(inTurn.lines[2].contains("strip 0 ")) << "the damage is at the start";
    }
}

// Every effect renders a streamed file in bands across the whole picture, taken from the top down,
// where its own tiles allow it: the file is the file rendered whole, in the effect's own tiles.
TEST(BatchOverlapTest, EveryEffectStreamsTheFileOfARunInTurn) {
    ensureTestApplication();
    registerEffectFilters();
    AppImageIO::install();
    QTemporaryDir dir;
    const QStringList originals = {dir.filePath("tall.jpg")};
    ImageFileInfo info;
    ImageIO::writeFile(originals[0], *randomBuffer(210, 1100, 3, 1, 11, 255), PixelFormat::rgb(), info, 0.9f);
    for (const EffectIdentity& effect : registeredEffects()) {
        if (!effect.renders)
            continue;
        SCOPED_TRACE(effect.displayName);
        const BatchRun inTurn = renderCopies(originals, false, effect.code);
        const BatchRun streamed = renderCopies(originals, true, effect.code);
        ASSERT_EQ(inTurn.files.size(), 1);
        EXPECT_TRUE(streamed.files[0] == inTurn.files[0]) << "the files differ";
        EXPECT_EQ(streamed.lines.join('\n').toStdString(), inTurn.lines.join('\n').toStdString());
    }
}

// A file named again, next to itself or later, is read once the render before has been written,
// whether files are streamed or read whole beside the render.
TEST(BatchOverlapTest, AFileNamedAgainIsReadAfterItsLastRenderWasWritten) {
    ensureTestApplication();
    registerEffectFilters();
    AppImageIO::install();
    QTemporaryDir dir;
    const QStringList originals = {dir.filePath("a.jpg"), dir.filePath("b.jpg")};
    ImageFileInfo info;
    ImageIO::writeFile(originals[0], *smoothBuffer(500, 700, 3), PixelFormat::rgb(), info, 0.9f);
    ImageIO::writeFile(originals[1], *randomBuffer(300, 600, 3, 1, 5, 255), PixelFormat::rgb(), info, 0.9f);
    const QList<int> order = {0, 1, 0, 0, 1};
    const BatchRun inTurn = renderCopies(originals, false, fourCC("lusQ"), order);
    const BatchRun streamed = renderCopies(originals, true, fourCC("lusQ"), order);
    const BatchRun once = renderCopies(originals, false, fourCC("lusQ"));
    ASSERT_EQ(inTurn.files.size(), 2);
    EXPECT_NE(inTurn.files[0], once.files[0]) << "the file's later renders were not of its render";
    for (int i = 0; i < 2; ++i)
        EXPECT_TRUE(streamed.files[i] == inTurn.files[i]) << i << ": the files differ";
    EXPECT_EQ(streamed.lines.join('\n').toStdString(), inTurn.lines.join('\n').toStdString());
}

} // namespace
} // namespace lustrane::test
