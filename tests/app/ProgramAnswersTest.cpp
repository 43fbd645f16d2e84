/*
 * Runs the built program as a separate process and compares its exit status, standard error and
 * standard output with what a user should see. The first test lays out one folder with an image,
 * presets and files that are no pictures, then sends a table of command lines through it. The
 * second takes the runtime folder out of the environment and looks at the one made in its place.
 */
#include "ImageTestSupport.h"
#include "ProgramTestSupport.h"

#include "app/codecs/ImageFileInfo.h"
#include "app/codecs/ImageIO.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <sys/stat.h>
#include <unistd.h>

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
    // The folder has to exist before the copy, since QFile::copy makes no missing folders.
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
    // A link whose file has gone, and two presets that are there but refused.
    ASSERT_TRUE(QFile::link(dir.filePath("gone.jpg"), dir.filePath("nothing/link.jpg")));
    {
        // At 17 MB the file is 1 MB over the 16 MB the expected message names. Resizing is enough,
        // as the refusal is for size and not for content. The inner scope closes both files, so
        // what was written is on disk before the program starts.
        QFile huge(factory + "/Marble__Huge.f1s");
        ASSERT_TRUE(huge.open(QIODevice::WriteOnly));
        ASSERT_TRUE(huge.resize(17 * 1024 * 1024));
        QFile broken(factory + "/Marble__Broken.f1s");
        ASSERT_TRUE(broken.open(QIODevice::WriteOnly));
        // Neither the param nor the setting element is closed, so the XML ends too early.
        broken.write("<?xml version=\"1.0\"?>\n<setting vtxml_version=\"1.0\"><param keyid=\"1\">");
    }
    // Each row gives the arguments, the exit status, texts standard error must hold, texts it must
    // not hold, and one text for standard output. In these rows 1 goes with a file that failed, 2
    // with a missing setting or no image to work on, and 3 with a refused preset.
    const struct {
        QStringList arguments;
        int status;
        QStringList errorsHave;
        QStringList errorsLack;
        const char* outputHas;
    } cases[] = {
        {{"--help"}, 0, {}, {"Unknown option"}, "Usage: lustrane7"},
        {{"--help"}, 0, {}, {}, "-no-ui -s:SETTING"},
        {{"--help"}, 0, {}, {}, "-f:FILE     a file to work on"},
        {{"--help"}, 0, {}, {}, "Exit status: 0"},
        {{"--help"}, 0, {}, {}, "Effect__Preset Name.f1s"},
        {{"-no-ui", small}, 2, {"-no-ui needs a setting", "lustrane7 -no-ui -s:SETTING"}, {}, ""},
        {{"-no-ui", "-s:Marble, Huge", small},
         3,
         {"Marble__Huge.f1s' is refused: it is larger than the 16 MB a preset may have."},
         {"No setting named"},
         ""},
        {{"-no-ui", "-s:Broken", small},
         3,
         {"Marble__Broken.f1s' is refused: it is not valid XML: "},
         {},
         ""},
        {{"-h", "-no-ui"}, 0, {}, {"Unknown option"}, "Usage: lustrane7"},
        {{"-no-ui", "-s:Wood", dir.filePath("nosuch.jpg"), small},
         1,
         {"nosuch.jpg", "2 files: 1 rendered, 1 failed"},
         {"1 file:"},
         ""},
        {{"-no-ui", "-s:Wood", nothing},
         2,
         {"' holds no JPEG or TIFF file.\n", "logo.png", "readme.txt",
          "Passed over '" + dir.filePath("nothing/link.jpg") + "': a link to a file that does not exist."},
         {"Usage:", "needs image files"},
         ""},
        {{"-no-ui", "-s:Marble, White Carrara", small},
         0,
         {"c.jpg: Marble, White Carrara, ", "rendered", "1 file: 1 rendered, 0 failed"},
         {},
         ""},
        {{"-no-ui", "-s:Wood", small}, 0, {"c.jpg: Wood, "}, {"Factory Default"}, ""},
    };
    // The rows share one folder and c.jpg is rendered in place, so a later row works on the
    // picture an earlier one left. The checks read only messages and statuses, never pixels.
    for (const auto& c : cases) {
        const ProgramRun run = runProgram(c.arguments, dir.path());
        const std::string what = c.arguments.join(' ').toStdString() + "\n" + run.errors.toStdString();
        EXPECT_EQ(run.status, c.status) << what;
        for (const QString& text : c.errorsHave)
            EXPECT_TRUE(run.errors.contains(text)) << text.toStdString() << " missing in " << what;
        for (const QString& text : c.errorsLack)
            EXPECT_FALSE(run.errors.contains(text)) << text.toStdString() << " in " << what;
        // Every string contains the empty one, so a row with "" here puts no demand on standard
        // output.
        EXPECT_TRUE(run.output.contains(c.outputHas)) << what;
        // A file passed over is named once, however the run ends.
        EXPECT_LE(run.errors.count("logo.png"), 1) << what;
    }
}

// Run as root from a console or a CI job, without XDG_RUNTIME_DIR: Qt gets a private runtime
// folder, and standard error holds nothing the program did not write.
TEST(ProgramAnswersTest, WithoutARuntimeFolderTheRunStaysQuiet) {
    QTemporaryDir dir;
    QProcessEnvironment env = programEnvironment(dir.path());
    env.remove("XDG_RUNTIME_DIR");
    // Temporary files go to the test's own folder, so the search below meets only what this run
    // made.
    env.insert("TMPDIR", dir.path());
    QProcess p;
    p.setProcessEnvironment(env);
    p.start(LUSTRANE_PROGRAM, {"--help"});
    ASSERT_TRUE(p.waitForFinished(60000));
    const ProgramRun run = finishedRun(p);
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.errors, QString());
    EXPECT_TRUE(run.output.startsWith("Usage: lustrane7"));
    struct stat st {};
    bool found = false;
    // lstat does not follow links, so a link to a folder would not pass for the folder itself. The
    // mask 07777 also takes in the setuid, setgid and sticky bits, so 0700 means full access for
    // the owner and nothing else set.
    for (const QFileInfo& entry : QDir(dir.path()).entryInfoList({"runtime-*"}, QDir::Dirs))
        if (lstat(QFile::encodeName(entry.filePath()).constData(), &st) == 0 && S_ISDIR(st.st_mode)) {
            found = true;
            EXPECT_EQ(st.st_mode & 07777, 0700u);
            EXPECT_EQ(st.st_uid, geteuid());
        }
    // Without this flag a run that made no folder would pass, because the loop would have nothing
    // to check.
    EXPECT_TRUE(found) << "no runtime folder in " << dir.path().toStdString();
}
