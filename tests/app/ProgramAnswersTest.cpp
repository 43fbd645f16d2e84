#include "ImageTestSupport.h"
#include "ProgramTestSupport.h"

#include "app/codecs/ImageFileInfo.h"
#include "app/codecs/ImageIO.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

using namespace lustrane;
using namespace lustrane::test;

// What the program answers a newcomer: its usage when asked, a count that
// counts every file given, a word on folders it found nothing in, and the
// setting each line was rendered with.
TEST(ProgramAnswersTest, TheCommandLineSaysWhatItDidAndExitsWithTheMatchingStatus) {
    QTemporaryDir dir;
    const QString small = dir.filePath("c.jpg");
    ImageIO::writeFile(small, *smoothBuffer(48, 32, 3), PixelFormat::rgb(), ImageFileInfo(), 0.9f);
    // One factory preset, where the machine-wide data of these runs lives.
    const QString factory = dir.filePath("appdata/Vantroke/Lustrane 7/Lustrane");
    ASSERT_TRUE(QDir().mkpath(factory));
    ASSERT_TRUE(QFile::copy(LUSTRANE_SOURCE_DIR "/resources/Presets/Marble__White Carrara.f1s",
                            factory + "/Marble__White Carrara.f1s"));
    ASSERT_TRUE(QDir(dir.path()).mkpath("nothing"));
    const QString nothing = dir.filePath("nothing");
    for (const char* name : {"nothing/logo.png", "nothing/readme.txt"}) {
        QFile f(dir.filePath(name));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("not a picture");
    }
    const struct {
        QStringList arguments;
        int status;
        QStringList errorsHave;
        QStringList errorsLack;
        const char* outputHas;
    } cases[] = {
        {{"--help"}, 0, {}, {"Unknown option"}, "Usage: lustrane7"},
        {{"-h", "-no-ui"}, 0, {}, {"Unknown option"}, "Usage: lustrane7"},
        {{"-no-ui", "-s:Wood", dir.filePath("nosuch.jpg"), small},
         1,
         {"nosuch.jpg", "2 files: 1 rendered, 1 failed"},
         {"1 file:"},
         ""},
        {{"-no-ui", "-s:Wood", nothing},
         2,
         {"holds no JPEG or TIFF file", "logo.png", "readme.txt"},
         {"Usage:", "needs image files"},
         ""},
        {{"-no-ui", "-s:Marble, White Carrara", small},
         0,
         {"c.jpg: Marble, White Carrara, ", "rendered", "1 file: 1 rendered, 0 failed"},
         {},
         ""},
        {{"-no-ui", "-s:Wood", small}, 0, {"c.jpg: Wood, "}, {"Factory Default"}, ""},
    };
    for (const auto& c : cases) {
        const ProgramRun run = runProgram(c.arguments, dir.path());
        const std::string what = c.arguments.join(' ').toStdString() + "\n" + run.errors.toStdString();
        EXPECT_EQ(run.status, c.status) << what;
        for (const QString& text : c.errorsHave)
            EXPECT_TRUE(run.errors.contains(text)) << text.toStdString() << " missing in " << what;
        for (const QString& text : c.errorsLack)
            EXPECT_FALSE(run.errors.contains(text)) << text.toStdString() << " in " << what;
        EXPECT_TRUE(run.output.contains(c.outputHas)) << what;
        // A file passed over is named once, however the run ends.
        EXPECT_LE(run.errors.count("logo.png"), 1) << what;
    }
}
