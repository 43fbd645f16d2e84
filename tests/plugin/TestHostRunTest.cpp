/*
 * Runs the built plug-in inside the testhost program, with the real application or a replacement
 * at the other end, and judges the runs by their printed lines, their output files and what is
 * left in shared memory. The fixture writes small TIFF files into a temporary directory that also
 * serves as the home of the started processes. Most tests start a host, wait for it with a time
 * limit, read values such as "result" from its output and compare pixels with a reference or with
 * the input. The dialog tests extend the fixture and need a display.
 */
#include "LinkTestSupport.h"
#include "app/codecs/ImageCodec.h"
#include "app/codecs/ImageFileInfo.h"
#include "app/codecs/ImageIO.h"
#include "plugin/PluginParameters.h"
#include "tests/support/FileSamplesTestSupport.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QProcess>
#include <QProcessEnvironment>
#include <QTemporaryDir>
#include <QThread>

#include <algorithm>
#include <csignal>
#include <cstring>
#include <dirent.h>
#include <set>
#include <string>
#include <vector>

using namespace lustrane;

namespace {

// QCoreApplication keeps referring to argc and argv for as long as it lives, so both are static.
// The object is never deleted and serves all later tests in the process; an application that
// exists already is used as it is.
void ensureCoreApplication() {
    if (QCoreApplication::instance())
        return;
    static int argc = 1;
    static char name[] = "test_plugin";
    static char* argv[] = {name, nullptr};
    new QCoreApplication(argc, argv);
}

// Builds the environment for a started host. Both display variables are removed, so a dialog
// cannot open by accident, and all user folders point below home, which keeps the developer's own
// settings and presets out of the results. An empty server removes LUSTRANE_SERVER_PATH
// altogether, so that the plug-in has to find the program in another way or report that it cannot.
QProcessEnvironment hostEnvironment(const QString& home, const QString& server = LUSTRANE_PROGRAM) {
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.remove("DISPLAY");
    env.remove("WAYLAND_DISPLAY");
    env.insert("QT_QPA_PLATFORM", "offscreen");
    env.insert("HOME", home);
    env.insert("XDG_CONFIG_HOME", home + "/config");
    env.insert("XDG_DATA_HOME", home + "/data");
    env.insert("LUSTRANE_APPDATA", home + "/appdata");
    env.insert("ASAN_OPTIONS", "detect_leaks=0");
    env.insert("LUSTRANE_DEBUG", "1");
    if (server.isEmpty())
        env.remove("LUSTRANE_SERVER_PATH");
    else
        env.insert("LUSTRANE_SERVER_PATH", server);
    return env;
}

// What one run of testhost left behind. The exit code stays -1 when the process was killed or
// crashed, which keeps such an end apart from the codes the host returns itself.
struct HostRun {
    int exitCode = -1;
    QString out;
    QString err;
    qint64 ms = 0;
    qint64 pid = 0;
    // Finds the first output line that begins with the name and a space and returns its second
    // word: "result 0" gives 0 for "result". A missing line gives -9999, which no test expects. A
    // word that is not a number reads as 0.
    int value(const QString& name) const {
        for (const QString& line : out.split('\n'))
            if (line.startsWith(name + ' '))
                return line.section(' ', 1, 1).toInt();
        return -9999;
    }
};

// Starts testhost with the plug-in and waits for its end. The output is read only after that, so a
// test that has to act during the run drives its own QProcess instead.
HostRun runHost(const QString& home, const QStringList& arguments, const QString& server = LUSTRANE_PROGRAM) {
    QProcess p;
    p.setProcessEnvironment(hostEnvironment(home, server));
    QElapsedTimer t;
    t.start();
    p.start(LUSTRANE_TESTHOST, QStringList{"--plugin", LUSTRANE_PLUGIN} + arguments);
    HostRun run;
    // QProcess forgets the process id once the process has ended, and linkObjects needs it
    // afterwards.
    run.pid = p.processId();
    // A host that hangs is killed after two minutes and waited for again, so that it shows up as
    // exit code -1 instead of blocking the whole test program.
    if (!p.waitForFinished(120000)) {
        p.kill();
        p.waitForFinished();
    }
    run.ms = t.elapsed();
    run.exitCode = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
    run.out = QString::fromLocal8Bit(p.readAllStandardOutput());
    run.err = QString::fromLocal8Bit(p.readAllStandardError());
    return run;
}

// The reader goes by the path it is given, and the dialog fixture loads a JPEG through it too.
// Callers test the returned pointer before they use it.
std::shared_ptr<VTImageBuffer> readTiff(const QString& path) {
    ImageIO io;
    io.readImage(path);
    return io.currentImageBuffer();
}

// Compares pixels over the part that only and inside select. With Rect(30, 20, 110, 90) and inside
// false, just the pixels outside that rectangle count. An empty rectangle stands for the whole
// picture. Buffers that differ in bounds or in bytes per pixel are never the same.
bool samePixels(const VTImageBuffer& a, const VTImageBuffer& b, const Rect& only = Rect(),
                bool inside = true) {
    if (a.bounds != b.bounds || a.pixelBytes != b.pixelBytes)
        return false;
    for (std::int32_t y = a.bounds.top; y < a.bounds.bottom; ++y)
        for (std::int32_t x = a.bounds.left; x < a.bounds.right; ++x) {
            const bool in =
                only.isEmpty() || (x >= only.left && x < only.right && y >= only.top && y < only.bottom);
            if (in == inside &&
                std::memcmp(a.pixelAddress(x, y), b.pixelAddress(x, y), std::size_t(a.pixelBytes)))
                return false;
        }
    return true;
}

// The link objects named with a host's process id (its own channel), once the
// application has had a moment to end.
std::set<std::string> linkObjects(qint64 hostPid) {
    std::set<std::string> names;
    const std::string tag = "." + std::to_string(hostPid);
    // Looks up to 50 times, 100 ms apart, and stops as soon as nothing is found. A clean end
    // therefore costs little, and objects that stay are returned after about five seconds.
    for (int wait = 0; wait < 50; ++wait) {
        names.clear();
        if (DIR* d = opendir("/dev/shm")) {
            while (dirent* e = readdir(d)) {
                const std::string n = e->d_name;
                // The process id must end the name or be followed by '_' or '.'. Otherwise the tag
                // ".123" would also match the objects of process 1234.
                const auto at = n.find(tag);
                if (at != std::string::npos &&
                    (at + tag.size() == n.size() || n[at + tag.size()] == '_' || n[at + tag.size()] == '.'))
                    names.insert(n);
            }
            closedir(d);
        }
        if (names.empty())
            break;
        QThread::msleep(100);
    }
    return names;
}

// Small files: RGB 8 and 16 bits, and RGBA with a fully opaque layer, from the sample.
class TestHostRun : public ::testing::Test {
protected:
    // Writes the four inputs in a fixed order that the tests rely on: files[0] is RGB and files[1]
    // RGBA with 8 bits, files[2] and files[3] are the same with 16 bits.
    void SetUp() override {
        ensureCoreApplication();
        ASSERT_TRUE(dir.isValid());
        for (const char* sub : {"config", "data", "appdata"})
            QDir(dir.path()).mkpath(sub);
        ImageIO io;
        io.readImage(QString(LUSTRANE_SOURCE_DIR) + "/resources/samples/star.tif");
        const auto star = io.currentImageBuffer();
        const Rect r(0, 0, 160, 120);
        for (int bytes : {1, 2})
            for (int channels : {3, 4}) {
                VTImageBuffer b(r, bytes, channels);
                for (std::int32_t y = 0; y < r.bottom; ++y)
                    for (std::int32_t x = 0; x < r.right; ++x)
                        for (int c = 0; c < channels; ++c) {
                            // Every third column and fourth row of the sample is taken, so 160 ×
                            // 120 pixels reach to column 477 and row 476, and the sample must be
                            // at least that large. Alpha is 255 throughout, so the layer has no
                            // cut-out that would act as a shape.
                            const uchar s = c == 3 ? 255 : star->pixelAddress(x * 3, y * 4)[c];
                            if (bytes == 1)
                                b.pixelAddress(x, y)[c] = s;
                            else {
                                // The image model's 16-bit samples run from 0 to 32768, not to
                                // 65535. Adding 127 rounds to the nearest value: 255 becomes 32768
                                // and 128 becomes 16448.
                                const std::uint16_t v = std::uint16_t((s * 32768 + 127) / 255);
                                std::memcpy(b.pixelAddress(x, y) + 2 * c, &v, 2);
                            }
                        }
                PixelFormat f = io.currentFormat();
                f.hasAlpha = channels == 4;
                f.totalChannels = channels;
                ImageFileInfo info =
                    ImageIO::readInfo(QString(LUSTRANE_SOURCE_DIR) + "/resources/samples/star.tif");
                info.bitsPerSample = bytes * 8;
                const QString name = dir.filePath(QString("in%1-%2.tif").arg(bytes * 8).arg(channels));
                ImageIO::writeFile(name, b, f, info, 1.0f);
                files << name;
            }
    }

    // lustrane7 -no-ui -s:setting on a copy of file.
    std::shared_ptr<VTImageBuffer> standalone(const QString& file, const QString& setting) {
        // The program writes its result over the file it is given, so it works on a copy and the
        // input stays as it was for the hosted run. QFile::copy does not overwrite, hence the
        // removal of an earlier copy first.
        const QString copy = file + ".ref.tif";
        QFile::remove(copy);
        QFile::copy(file, copy);
        // QFile::copy takes over the permissions of the source, and from a read-only source the
        // copy could not be written.
        QFile::setPermissions(copy, QFile::ReadOwner | QFile::WriteOwner);
        QProcess p;
        p.setProcessEnvironment(hostEnvironment(dir.path()));
        p.start(LUSTRANE_PROGRAM, {"-no-ui", "-s:" + setting, copy});
        // A time-out and a failing exit code both give a null pointer, which the callers'
        // ASSERT_TRUE reports.
        if (!p.waitForFinished(120000) || p.exitCode() != 0)
            return nullptr;
        return readTiff(copy);
    }

    // An RGB layer of width × height in a pattern of its coordinates.
    QString writeLargeLayer(const char* name, std::int32_t width, std::int32_t height) {
        const QString path = dir.filePath(name);
        VTImageBuffer b(Rect(0, 0, width, height), 1, 3);
        for (std::int32_t y = 0; y < b.height(); ++y)
            for (std::int32_t x = 0; x < b.width(); ++x) {
                // The casts keep the low 8 bits: the pixel at 300, 5 becomes 44, 5, 41.
                uchar* p = b.pixelAddress(x, y);
                p[0] = uchar(x), p[1] = uchar(y), p[2] = uchar(x ^ y);
            }
        // The file information is borrowed from the first small file, so SetUp must have written
        // it.
        ImageIO::writeFile(path, b, PixelFormat(), ImageIO::readInfo(files[0]), 1.0f);
        return path;
    }

    // Each test gets a fresh directory, and QTemporaryDir deletes it with everything inside when
    // the fixture goes.
    QTemporaryDir dir;
    QStringList files;
};

} // namespace

TEST_F(TestHostRun, PlaysARecordedSettingExactlyAsTheProgramRendersTheFile) {
    for (const QString& setting : {QString("Brick Wall")})
        for (const QString& file : files) {
            SCOPED_TRACE((setting + " " + file).toStdString());
            // The program's own rendering of the same file is the yardstick. No picture is stored
            // with the tests, so a deliberate change to an effect does not break this one as long
            // as both ways change alike.
            const auto reference = standalone(file, setting);
            ASSERT_TRUE(reference);
            const QString out = file + ".out.tif";
            const HostRun run =
                runHost(dir.path(), {"--in", file, "--out", out, "--setting", setting, "--descriptor-out",
                                     out + ".desc", "--params-out", out + ".par"});
            ASSERT_EQ(run.exitCode, 0) << run.err.toStdString();
            EXPECT_EQ(linkObjects(run.pid), std::set<std::string>());
            EXPECT_EQ(run.value("about"), 0x7777) << "about leaves the result alone";
            EXPECT_EQ(run.value("prepare"), 0);
            EXPECT_EQ(run.value("start"), 0) << run.err.toStdString();
            EXPECT_EQ(run.value("result"), 0) << run.out.toStdString() << run.err.toStdString();
            EXPECT_EQ(run.value("suites"), 0) << "every suite released";
            const auto rendered = readTiff(out);
            ASSERT_TRUE(rendered);
            EXPECT_TRUE(samePixels(*rendered, *reference));

            // The recorded parameters hold the setting and replay to the same pixels.
            QFile par(out + ".par");
            ASSERT_TRUE(par.open(QIODevice::ReadOnly));
            const QByteArray block = par.readAll();
            const auto map = plugin::readParameterBlock(
                reinterpret_cast<const std::uint8_t*>(block.constData()), std::size_t(block.size()));
            EXPECT_TRUE(map.count(plugin::fourCC("FiMO")));
            EXPECT_FALSE(map.count(plugin::fourCC("NLrt")));
            if (file.contains("in8-3")) {
                for (const QStringList& replay : {QStringList{"--descriptor-in", out + ".desc"},
                                                  QStringList{"--params-in", out + ".par", "--dialog"}}) {
                    if (replay.contains("--dialog"))
                        continue; // without a display the dialog is refused
                    // No setting is named on this command line, so it has to come out of the
                    // recorded descriptor.
                    const HostRun again =
                        runHost(dir.path(), QStringList{"--in", file, "--out", out + ".2.tif"} + replay);
                    EXPECT_EQ(again.value("result"), 0) << again.out.toStdString();
                    const auto second = readTiff(out + ".2.tif");
                    ASSERT_TRUE(second);
                    EXPECT_TRUE(samePixels(*second, *reference));
                }
            }
        }
}

TEST_F(TestHostRun, FindsFactoryAndUserPresetsByCategoryAndNameAsTheProgramDoes) {
    // One factory preset where the program looks for its own, and a copy of it
    // under another name in the user's folder.
    const QString preset = QFileInfo(LUSTRANE_PROGRAM).absolutePath() +
                           "/../share/Vantroke/Lustrane 7/Lustrane/Ripples__Single Drop.f1s";
    ASSERT_TRUE(QFile::exists(preset)) << preset.toStdString();
    // The same preset is put into two places under different names: the folder named by
    // LUSTRANE_APPDATA plays the factory's, and the one below XDG_DATA_HOME the user's. Finding
    // "Mine" thus proves that the second folder was read.
    for (const QString& folder : {dir.filePath("appdata/Vantroke/Lustrane 7/Lustrane"),
                                  dir.filePath("data/Vantroke/Lustrane 7/Lustrane")})
        ASSERT_TRUE(QDir().mkpath(folder));
    ASSERT_TRUE(
        QFile::copy(preset, dir.filePath("appdata/Vantroke/Lustrane 7/Lustrane/Ripples__Single Drop.f1s")));
    ASSERT_TRUE(QFile::copy(preset, dir.filePath("data/Vantroke/Lustrane 7/Lustrane/Mine__My Drop.f1s")));
    const QString file = files[0];
    // The file name holds category and name with "__" between them, and a setting joins them with
    // a comma: "Mine__My Drop.f1s" is found as "Mine, My Drop". The last entry leaves the category
    // out.
    for (const QString setting : {"Ripples, Single Drop", "Mine, My Drop", "My Drop"}) {
        SCOPED_TRACE(setting.toStdString());
        const auto reference = standalone(file, setting);
        ASSERT_TRUE(reference) << "the program finds it";
        const QString out = file + ".preset.tif";
        const HostRun run = runHost(dir.path(), {"--in", file, "--out", out, "--setting", setting});
        ASSERT_EQ(run.value("result"), 0) << run.out.toStdString() << run.err.toStdString();
        EXPECT_FALSE(run.err.contains("Unable to access user folder")) << run.err.toStdString();
        const auto rendered = readTiff(out);
        ASSERT_TRUE(rendered);
        EXPECT_TRUE(samePixels(*rendered, *reference));
        EXPECT_FALSE(samePixels(*rendered, *readTiff(file))) << "the preset draws";
    }
}

TEST_F(TestHostRun, ASelectionLeavesTheOutsideUnchanged) {
    const QString file = files[0];
    // These are the numbers of the --selection argument below, as left, top, right and bottom with
    // the last two exclusive; the two must be changed together.
    const Rect inside(30, 20, 110, 90);
    const QString out = file + ".sel.tif";
    const HostRun run = runHost(
        dir.path(), {"--in", file, "--out", out, "--setting", "Brick Wall", "--selection", "30,20,110,90"});
    ASSERT_EQ(run.value("result"), 0) << run.out.toStdString() << run.err.toStdString();
    const auto source = readTiff(file);
    const auto rendered = readTiff(out);
    ASSERT_TRUE(source && rendered);
    EXPECT_TRUE(samePixels(*rendered, *source, inside, false)) << "outside the selection";
    EXPECT_FALSE(samePixels(*rendered, *source, inside, true)) << "inside it the effect is drawn";
}

// testhost as the README runs it: the sanitizers' own options (leak check on),
// no debug output. Progress reaches the end for a texture and for an effect that
// draws around the selection, and a missing application is named.
TEST_F(TestHostRun, RunsAsWrittenReachesTheEndOfProgressAndSaysWhatIsMissing) {
    // The exit code is 0 even where the application is missing: testhost reports a failed filter
    // in its "result" line, not by its own exit code. Progress is 1000 at the end and -1 in the
    // run that never got started.
    struct Case {
        const char* setting;
        QStringList arguments;
        QString server;
        int exitCode;
        int result;
        int progress;
        const char* text;
    };
    const std::vector<Case> cases = {
        {"Brick Wall", {}, LUSTRANE_PROGRAM, 0, 0, 1000, nullptr},
        {"Corona", {"--ellipse", "40,30,120,90"}, LUSTRANE_PROGRAM, 0, 0, 1000, nullptr},
        {"Brick Wall", {}, "", 0, -1, -1, "lustrane7 not found: set LUSTRANE_SERVER_PATH"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.setting + c.server.toStdString());
        QProcessEnvironment env = hostEnvironment(dir.path(), c.server);
        // hostEnvironment sets both for the other tests; here the host must manage without them.
        env.remove("ASAN_OPTIONS");
        env.remove("LUSTRANE_DEBUG");
        QProcess p;
        p.setProcessEnvironment(env);
        p.start(LUSTRANE_TESTHOST, QStringList{"--plugin", LUSTRANE_PLUGIN, "--in", files[0], "--out",
                                               dir.filePath("as-written.tif"), "--setting", c.setting} +
                                       c.arguments);
        ASSERT_TRUE(p.waitForFinished(120000));
        // Used only for its value function; the remaining fields keep their defaults.
        HostRun run;
        run.out = QString::fromLocal8Bit(p.readAllStandardOutput());
        const QString err = QString::fromLocal8Bit(p.readAllStandardError());
        EXPECT_EQ(p.exitCode(), c.exitCode) << err.toStdString();
        EXPECT_EQ(run.value("result"), c.result) << run.out.toStdString();
        EXPECT_EQ(run.value("progress"), c.progress) << run.out.toStdString();
        if (c.text) {
            EXPECT_TRUE(err.contains(c.text)) << err.toStdString();
        }
    }
}

// A plug-in installed in a folder of its own, with lustrane7.conf naming the program: testhost
// finds the program, and so its presets, as the plug-in does, not beside itself.
TEST_F(TestHostRun, APluginFolderWithItsConfFindsTheProgramsPresets) {
    const QString folder = dir.filePath("plug-ins/lustrane7");
    ASSERT_TRUE(QDir().mkpath(folder));
    const QString plugin = folder + "/lustrane7-plugin.so";
    // The plug-in is copied because it must lie in the same folder as the conf file written next.
    ASSERT_TRUE(QFile::copy(LUSTRANE_PLUGIN, plugin));
    {
        // The block closes the file, so the path is on disk before the host starts.
        QFile conf(folder + "/lustrane7.conf");
        ASSERT_TRUE(conf.open(QIODevice::WriteOnly));
        conf.write(QByteArray(LUSTRANE_PROGRAM) + "\n");
    }
    QProcessEnvironment env = hostEnvironment(dir.path(), QString());
    // With this variable left in place the factory presets would be looked for in the empty test
    // folder, not where the conf file leads.
    env.remove("LUSTRANE_APPDATA");
    for (const char* setting : {"Brick Wall", "Fire, Campfire"}) {
        SCOPED_TRACE(setting);
        QProcess p;
        p.setProcessEnvironment(env);
        p.start(LUSTRANE_TESTHOST, {"--plugin", plugin, "--in", files[0], "--out", dir.filePath("conf.tif"),
                                    "--setting", setting});
        ASSERT_TRUE(p.waitForFinished(120000));
        const QString out = QString::fromLocal8Bit(p.readAllStandardOutput());
        EXPECT_EQ(p.exitCode(), 0) << p.readAllStandardError().toStdString();
        // The line breaks on both sides make this match a whole line, so "result 0" is not found
        // inside a longer one.
        EXPECT_TRUE(out.contains("\nresult 0\n")) << out.toStdString();
    }
}

TEST_F(TestHostRun, FailuresGiveTheHostsCodesWithoutHanging) {
    const QString file = files[1]; // RGBA 8 bits
    // start and result are the codes of two separate stages. A read cancelled at the third advance
    // comes after a good start, so it gives 0 and then 1, whereas a missing application fails both
    // with -1.
    struct Case {
        const char* what;
        QStringList arguments;
        QString server;
        int start;
        int result;
        const char* text;
    };
    const QString notExecutable = dir.filePath("plain-file");
    {
        // QFile creates the script without execute permission, so the path exists but cannot be
        // started.
        QFile f(notExecutable);
        f.open(QIODevice::WriteOnly);
        f.write("#!/bin/sh\n");
    }
    const std::vector<Case> cases = {
        {"a callback missing", {"--no-callback"}, LUSTRANE_PROGRAM, 1, 1, nullptr},
        {"locked transparency, silent", {"--locked"}, LUSTRANE_PROGRAM, 1, 1, nullptr},
        {"locked transparency, dialog",
         {"--locked", "--dialog"},
         LUSTRANE_PROGRAM,
         1,
         1,
         "Lock Transparent Pixels"},
        {"application missing", {}, "", -1, -1, "Unable to launch server at"},
        {"application not executable", {}, notExecutable, -1, -1, "Unable to launch server at"},
        {"a relative path", {}, "lustrane7", -1, -1, "Unable to launch server at"},
        {"the host cancels a read", {"--fail-advance", "3:-128"}, LUSTRANE_PROGRAM, 0, 1, nullptr},
        {"no display: the dialog is refused", {"--dialog"}, LUSTRANE_PROGRAM, 1, 1, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const HostRun run =
            runHost(dir.path(), QStringList{"--in", file, "--setting", "Brick Wall"} + c.arguments, c.server);
        EXPECT_EQ(run.exitCode, 0) << run.err.toStdString();
        EXPECT_EQ(run.value("start"), c.start) << run.out.toStdString() << run.err.toStdString();
        EXPECT_EQ(run.value("result"), c.result) << run.out.toStdString();
        EXPECT_EQ(run.value("suites"), 0);
        // The text may come out on either stream, as a message of the host or as debug output of
        // the plug-in. A case without a text must show no message at all.
        if (c.text)
            EXPECT_TRUE(run.out.contains(c.text) || run.err.contains(c.text)) << run.out.toStdString();
        else
            EXPECT_FALSE(run.out.contains("message ")) << run.out.toStdString();
        // Far below the two minutes that runHost allows, so a failure that is noticed only by a
        // long time-out counts as a hang.
        EXPECT_LT(run.ms, 30000);
        EXPECT_EQ(linkObjects(run.pid), std::set<std::string>());
    }
}

TEST_F(TestHostRun, TheHostsAbortEndsTheFinalRenderAtItsNextQuestionAndLeavesTheLayer) {
    // A picture whose render asks the host many times while it runs; tiles
    // follow the machine's memory, so the questions come from the progress ticks.
    const QString large = writeLargeLayer("large.tif", 2400, 1600);
    const QString whole = dir.filePath("whole.tif");
    const HostRun full = runHost(dir.path(), {"--in", large, "--out", whole, "--setting", "Brick Wall"});
    ASSERT_EQ(full.value("result"), 0) << full.out.toStdString() << full.err.toStdString();
    const auto source = readTiff(large);
    const auto rendered = readTiff(whole);
    ASSERT_TRUE(source && rendered);
    ASSERT_FALSE(samePixels(*rendered, *source));
    // The loop below aborts at the second question as well, which can only work if an undisturbed
    // run asks at least twice.
    ASSERT_GE(full.value("aborts"), 2) << "the render asks the host while it runs";

    // The small picture renders before the answer to its first question
    // arrives: the run must still end as the host said, with its layer whole.
    struct Case {
        const char* what;
        QString in;
        int at;
    };
    for (const Case& c : {Case{"first question", large, 1}, Case{"second question", large, 2},
                          Case{"answer after the last tile", files[0], 1}}) {
        SCOPED_TRACE(c.what);
        // The name holds both the question number and the picture, because the first and the third
        // case use the same number and would otherwise share a file.
        const QString out =
            dir.filePath(QString("aborted-%1-%2.tif").arg(c.at).arg(QFileInfo(c.in).baseName()));
        const HostRun run = runHost(dir.path(), {"--in", c.in, "--out", out, "--setting", "Brick Wall",
                                                 "--abort-after", QString::number(c.at)});
        EXPECT_EQ(run.value("result"), 1) << run.out.toStdString() << run.err.toStdString();
        // The host says yes once; the application stops at its next question.
        EXPECT_GE(run.value("aborts"), c.at);
        // One more question may already be on its way when the host says yes, but a render that
        // went on asking would exceed this.
        EXPECT_LE(run.value("aborts"), c.at + 1);
        const auto layer = readTiff(out);
        const auto picture = readTiff(c.in);
        ASSERT_TRUE(layer && picture);
        EXPECT_TRUE(samePixels(*layer, *picture)) << "the layer is left as it was";
        EXPECT_EQ(linkObjects(run.pid), std::set<std::string>());
    }
}

TEST_F(TestHostRun, AnApplicationKilledMidRenderEndsTheRunWithinSeconds) {
    // A launcher that becomes the application and tells us its process id.
    const QString launcher = dir.filePath("launcher");
    const QString pidFile = dir.filePath("application.pid");
    {
        QFile f(launcher);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        // $$ is the shell's process id, and exec keeps it, so the file names the application
        // itself and not a parent that has gone. $1 is the first argument, from which the test
        // takes the channel key.
        f.write(QString("#!/bin/sh\necho $$ \"$1\" > '%1'\nexec '%2' \"$@\"\n")
                    .arg(pidFile, LUSTRANE_PROGRAM)
                    .toUtf8());
    }
    QFile::setPermissions(launcher, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    // A layer large enough that the render is still running when the kill comes.
    const QString big = writeLargeLayer("big.tif", 3200, 2400);
    QProcess host;
    host.setProcessEnvironment(hostEnvironment(dir.path(), launcher));
    host.start(LUSTRANE_TESTHOST, {"--plugin", LUSTRANE_PLUGIN, "--in", big, "--setting", "Brick Wall"});
    const qint64 hostPid = host.processId();
    // The kill comes once the render is under way (start answered), however slow the machine.
    QByteArray early;
    QElapsedTimer t;
    t.start();
    // Reading takes the output out of QProcess, so it is collected in early and joined with the
    // rest after the end. Without that, the checks on whole lines below could miss a line whose
    // first part was read here.
    while (!early.contains("\nstart ") && t.elapsed() < 60000) {
        host.waitForReadyRead(100);
        early += host.readAllStandardOutput();
    }
    ASSERT_TRUE(early.contains("\nstart 0\n")) << early.toStdString();
    QThread::msleep(100);
    QFile f(pidFile);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    // The file holds one line such as "4711 -server:123", which splits into the process id and the
    // argument.
    const QStringList launched = QString::fromLocal8Bit(f.readAll()).trimmed().split(' ');
    ASSERT_EQ(launched.size(), 2);
    const int pid = launched[0].toInt();
    ASSERT_GT(pid, 0);
    ASSERT_TRUE(launched[1].startsWith("-server:"));
    // "-server:" is 8 characters long; what follows is the key that names the channel's shared
    // objects.
    const std::string key = launched[1].mid(8).toStdString();
    ::kill(pid, SIGKILL);
    QElapsedTimer after;
    after.start();
    ASSERT_TRUE(host.waitForFinished(20000));
    const QString out = QString::fromLocal8Bit(early + host.readAllStandardOutput());
    EXPECT_LT(after.elapsed(), 4000);
    // The start had succeeded, so the loss of the application has to appear in the continue stage
    // and then in the final result.
    EXPECT_TRUE(out.contains("\ncontinue -1\n")) << out.toStdString();
    EXPECT_TRUE(out.contains("\nresult -1\n")) << out.toStdString();
    EXPECT_EQ(linkObjects(hostPid), std::set<std::string>());
    // Nor anything the killed application had made for the channel.
    EXPECT_EQ(linktest::linkObjectsOfKey(key), std::set<std::string>());
}

TEST_F(TestHostRun, TwoHostsAtOnceBothCompleteAndLeaveNothing) {
    QProcess a, b;
    // Both hosts are started before either is waited for, so that they run side by side on the
    // same input; only the output names differ.
    for (QProcess* p : {&a, &b}) {
        p->setProcessEnvironment(hostEnvironment(dir.path()));
        p->start(LUSTRANE_TESTHOST, {"--plugin", LUSTRANE_PLUGIN, "--in", files[0], "--out",
                                     files[0] + (p == &a ? ".a.tif" : ".b.tif"), "--setting", "Brick Wall"});
    }
    // Taken before the waits, because a finished QProcess no longer knows its process id.
    const qint64 pids[] = {a.processId(), b.processId()};
    for (QProcess* p : {&a, &b}) {
        ASSERT_TRUE(p->waitForFinished(120000));
        const QString out = QString::fromLocal8Bit(p->readAllStandardOutput());
        EXPECT_TRUE(out.contains("\nresult 0")) << out.toStdString();
    }
    const auto one = readTiff(files[0] + ".a.tif");
    const auto two = readTiff(files[0] + ".b.tif");
    ASSERT_TRUE(one && two);
    EXPECT_TRUE(samePixels(*one, *two));
    for (qint64 pid : pids)
        EXPECT_EQ(linkObjects(pid), std::set<std::string>());
}

TEST(PluginLibrary, ExportsTheEntryPointAloneAndNoQt) {
    auto run = [](const QString& program, const QStringList& args) {
        QProcess p;
        p.start(program, args);
        p.waitForFinished(30000);
        return QString::fromLocal8Bit(p.readAllStandardOutput());
    };
    const QString symbols = run("nm", {"-D", "--defined-only", LUSTRANE_PLUGIN});
    QStringList names;
    // nm prints address, type and name with spaces between them, so the third field is the symbol.
    for (const QString& line : symbols.split('\n', Qt::SkipEmptyParts))
        names << line.section(' ', 2);
    // The comparison is exact: one more exported symbol fails it, and so does the empty list that
    // comes from nm not running.
    EXPECT_EQ(names, QStringList{"LustraneEntryPoint"}) << symbols.toStdString();
    const QString dynamic = run("readelf", {"-d", LUSTRANE_PLUGIN});
    // Shows that readelf ran and gave its listing. On an empty text the check for Qt below would
    // pass without having looked at anything.
    EXPECT_TRUE(dynamic.contains("NEEDED"));
    EXPECT_FALSE(dynamic.contains("libQt5")) << dynamic.toStdString();
    const QString sections = run("readelf", {"-S", "-W", LUSTRANE_PLUGIN});
    EXPECT_TRUE(sections.contains(".lustrane_resources"));
}

TEST(PluginLibrary, TheHostReadsPiplAndAeteFromTheSection) {
    ensureCoreApplication();
    QProcess p;
    // The system's environment is enough here: the host only lists the resources and is given no
    // picture to filter.
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("ASAN_OPTIONS", "detect_leaks=0");
    env.insert("QT_QPA_PLATFORM", "offscreen");
    p.setProcessEnvironment(env);
    p.start(LUSTRANE_TESTHOST, {"--plugin", LUSTRANE_PLUGIN, "--resources"});
    ASSERT_TRUE(p.waitForFinished(30000));
    const QString out = QString::fromLocal8Bit(p.readAllStandardOutput());
    EXPECT_EQ(p.exitCode(), 0);
    EXPECT_TRUE(out.contains("entry LustraneEntryPoint\n")) << out.toStdString();
    EXPECT_TRUE(out.contains("properties 12\n"));
    for (const char* line :
         {"parameter NLnl bool Create New Layer", "parameter SEna TEXT Setting",
          "parameter SEca TEXT Category", "parameter SEmo bool Modified", "parameter SEus bool User Setting"})
        EXPECT_TRUE(out.contains(line)) << line;
}

// Without a display the real program refuses the dialog, so LUSTRANE_STANDIN takes its place and
// gives the answer named in the environment. This tests the plug-in's waiting loop and its replies
// to tile requests without a window.
TEST_F(TestHostRun, TheWaitingDialogServesTheApplicationUntilItsOKOrCancel) {
    struct Case {
        const char* answer;
        int start;
        int result;
    };
    // OK lets the filter go on, cancel ends start and result with 1, and an application that falls
    // silent must end as the error -1 instead of leaving the host waiting.
    for (const Case& c : {Case{"ok", 0, 0}, Case{"cancel", 1, 1}, Case{"silent", -1, -1}}) {
        SCOPED_TRACE(c.answer);
        QProcess p;
        QProcessEnvironment env = hostEnvironment(dir.path(), LUSTRANE_STANDIN);
        env.insert("LUSTRANE_STANDIN_ANSWER", c.answer);
        p.setProcessEnvironment(env);
        QElapsedTimer t;
        t.start();
        p.start(LUSTRANE_TESTHOST, {"--plugin", LUSTRANE_PLUGIN, "--in", files[1], "--dialog"});
        const qint64 pid = p.processId();
        ASSERT_TRUE(p.waitForFinished(30000));
        const QString out = QString::fromLocal8Bit(p.readAllStandardOutput());
        const QString err = QString::fromLocal8Bit(p.readAllStandardError());
        EXPECT_TRUE(out.contains(QString("\nstart %1\n").arg(c.start)))
            << out.toStdString() << err.toStdString();
        EXPECT_TRUE(out.contains(QString("\nresult %1\n").arg(c.result))) << out.toStdString();
        EXPECT_TRUE(out.contains("\nwatch 0\n")) << "the watch suspension is set back";
        EXPECT_TRUE(err.contains("stand-in: input tile 0")) << err.toStdString();
        // The count is exact: each request for a tile that does not exist has to be answered with
        // a refusal, and the link must live on for the next one.
        EXPECT_EQ(err.count("stand-in: refused tile -1"), 3) << err.toStdString();
        EXPECT_TRUE(out.contains("\nsuites 0\n"));
        // Holds for the silent case too, so the plug-in has to give up on a mute application
        // within this time.
        EXPECT_LT(t.elapsed(), 15000);
        EXPECT_EQ(linkObjects(pid), std::set<std::string>());
    }
}

// The filter window under a real display (label xvfb): testhost plays an editor
// that shows the dialog, and the window's answer comes from the test hook.
class PluginDialog : public TestHostRun {
protected:
    // The test is skipped before the base class writes its files, so a run without a display costs
    // nothing. The platform is checked as well, because a display may be set while Qt draws off
    // screen.
    void SetUp() override {
        if (qEnvironmentVariableIsEmpty("DISPLAY") || qgetenv("QT_QPA_PLATFORM") == "offscreen")
            GTEST_SKIP() << "needs a display (ctest -L xvfb)";
        TestHostRun::SetUp();
        // A photograph, as an editor's layer, with an elliptical selection.
        const auto photo = readTiff(QString(LUSTRANE_SOURCE_DIR) + "/resources/samples/landscape.jpg");
        ASSERT_TRUE(photo);
        const Rect part(0, 0, 400, 300);
        // The layer takes its sample size and channel count from the photograph, as copyRectFrom
        // copies between the two.
        VTImageBuffer layer(part, photo->elementSize, photo->channels);
        layer.copyRectFrom(part, *photo);
        ImageFileInfo info = ImageIO::readInfo(files[0]);
        layer8 = dir.filePath("layer.tif");
        ImageIO::writeFile(layer8, layer, PixelFormat(), info, 1.0f);
    }

    // Puts back the display that hostEnvironment takes out. An empty answer leaves the test hook
    // unset, so the window stays open until something else ends it; the test that kills the
    // application needs this.
    QProcessEnvironment dialogEnvironment(const QString& answer, const QString& server = LUSTRANE_PROGRAM) {
        QProcessEnvironment env = hostEnvironment(dir.path(), server);
        env.insert("DISPLAY", qEnvironmentVariable("DISPLAY"));
        // As in a user's shell under a display: testhost draws off screen itself, and
        // the application it starts must still find the display.
        env.remove("QT_QPA_PLATFORM");
        if (!answer.isEmpty())
            env.insert("LUSTRANE_TEST_WINDOW_ANSWER", answer);
        return env;
    }

    // The counterpart of runHost for dialogs: the same time limit and the same collection of
    // output, but with the display's environment and --dialog already given.
    HostRun runDialog(const QString& answer, const QStringList& arguments) {
        QProcess p;
        p.setProcessEnvironment(dialogEnvironment(answer));
        QElapsedTimer t;
        t.start();
        p.start(LUSTRANE_TESTHOST, QStringList{"--plugin", LUSTRANE_PLUGIN, "--dialog"} + arguments);
        HostRun run;
        run.pid = p.processId();
        if (!p.waitForFinished(120000)) {
            p.kill();
            p.waitForFinished();
        }
        run.ms = t.elapsed();
        run.exitCode = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
        run.out = QString::fromLocal8Bit(p.readAllStandardOutput());
        run.err = QString::fromLocal8Bit(p.readAllStandardError());
        return run;
    }

    QString layer8;
    // The same box twice, once as the host's argument and once for samePixels; both must change
    // together.
    const QString ellipse = "80,60,320,240";
    const Rect ellipseBox{80, 60, 320, 240};
};

TEST_F(PluginDialog, OKWritesTheRenderOfTheSettingOverTheSelectionCancelAndCloseLeaveTheLayer) {
    const auto source = readTiff(layer8);
    ASSERT_TRUE(source);
    // What the same setting gives without a dialog, as a recorded step plays it.
    const QString silent = dir.filePath("silent.tif");
    const HostRun recorded = runHost(
        dir.path(), {"--in", layer8, "--out", silent, "--setting", "Brick Wall", "--ellipse", ellipse});
    ASSERT_EQ(recorded.value("result"), 0) << recorded.out.toStdString() << recorded.err.toStdString();
    const auto expected = readTiff(silent);
    ASSERT_TRUE(expected);
    // Guards the comparisons below. If the setting drew nothing, OK and cancel would leave the
    // same picture and the test could not tell them apart.
    ASSERT_FALSE(samePixels(*expected, *source));
    ASSERT_TRUE(samePixels(*expected, *source, ellipseBox, false)) << "the outside of the selection stays";

    struct Case {
        const char* answer;
        int result;
        bool rendered;
    };
    for (const Case& c : {Case{"ok", 0, true}, Case{"cancel", 1, false}, Case{"close", 1, false}}) {
        SCOPED_TRACE(c.answer);
        const QString out = dir.filePath(QString("dialog-%1.tif").arg(c.answer));
        const HostRun run = runDialog(
            c.answer, {"--in", layer8, "--out", out, "--setting", "Brick Wall", "--ellipse", ellipse});
        EXPECT_EQ(run.exitCode, 0) << run.err.toStdString();
        EXPECT_EQ(run.value("result"), c.result) << run.out.toStdString() << run.err.toStdString();
        EXPECT_EQ(run.value("suites"), 0);
        EXPECT_FALSE(run.err.contains("Unable to access user folder")) << run.err.toStdString();
        EXPECT_FALSE(run.err.contains("No display")) << run.err.toStdString();
        const auto layer = readTiff(out);
        ASSERT_TRUE(layer);
        // OK must give the silent run's pixels exactly, and the other two answers the untouched
        // source.
        EXPECT_TRUE(samePixels(*layer, c.rendered ? *expected : *source));
        EXPECT_EQ(linkObjects(run.pid), std::set<std::string>());
    }
}

// The window shows the layer as the host will: a grey layer's Brick Wall is
// grey in the preview, while an RGB layer's is orange.
TEST_F(PluginDialog, AGreyLayersPicturesInTheWindowAreGrey) {
    const auto source = readTiff(layer8);
    ASSERT_TRUE(source);
    const QString grey = dir.filePath("grey.tif");
    ImageFileInfo info = ImageIO::readInfo(layer8);
    // The stored format asks for a file with one grey channel, while the next call describes the
    // pixels in memory as RGB, with alpha if there are four channels.
    info.storedFormat = PixelFormat::make(PixelFormat::kModeGray, 1, false);
    ImageIO::writeFile(grey, *source, PixelFormat::make(PixelFormat::kModeRGB, 3, source->channels == 4),
                       info, 1.0f);
    int colourful[2] = {0, 0};
    // The first round opens the RGB layer and the second the grey one, with the same setting, so
    // the two counts differ only through the layer.
    for (int g = 0; g < 2; ++g) {
        const QString picture = dir.filePath(QString("window-%1.png").arg(g));
        QProcess p;
        QProcessEnvironment env = dialogEnvironment("cancel");
        // Names the file in which the window leaves a picture of itself, read back below once the
        // host has ended.
        env.insert("LUSTRANE_TEST_WINDOW_PICTURE", picture);
        p.setProcessEnvironment(env);
        p.start(LUSTRANE_TESTHOST, {"--plugin", LUSTRANE_PLUGIN, "--dialog", "--in", g ? grey : layer8,
                                    "--setting", "Brick Wall"});
        ASSERT_TRUE(p.waitForFinished(120000));
        const QImage image(picture);
        ASSERT_FALSE(image.isNull()) << p.readAllStandardError().toStdString();
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x) {
                const QRgb c = image.pixel(x, y);
                const int hi = std::max({qRed(c), qGreen(c), qBlue(c)}),
                          lo = std::min({qRed(c), qGreen(c), qBlue(c)});
                // Adds one for each pixel whose strongest and weakest colours lie more than 60
                // apart. A grey pixel has a distance of 0, and an orange such as 200, 120, 60 has
                // 140.
                colourful[g] += hi - lo > 60;
            }
    }
    EXPECT_GT(colourful[0], 50000) << "an RGB layer's bricks are orange";
    EXPECT_LT(colourful[1], 15000)
        << "a grey layer's are grey: only the effect's icon and swatches have colour";
}

TEST_F(PluginDialog, AnApplicationKilledWhileItsWindowIsOpenIsReportedWithinSeconds) {
    const QString launcher = dir.filePath("launcher");
    const QString pidFile = dir.filePath("application.pid");
    {
        QFile f(launcher);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(
            QString("#!/bin/sh\necho $$ > '%1'\nexec '%2' \"$@\"\n").arg(pidFile, LUSTRANE_PROGRAM).toUtf8());
    }
    QFile::setPermissions(launcher, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    const QString out = dir.filePath("killed.tif");
    QProcess host;
    host.setProcessEnvironment(dialogEnvironment(QString(), launcher));
    // No answer is passed to the environment, so nothing but the kill can end this dialog.
    host.start(LUSTRANE_TESTHOST, {"--plugin", LUSTRANE_PLUGIN, "--dialog", "--in", layer8, "--out", out,
                                   "--setting", "Brick Wall", "--ellipse", ellipse});
    ASSERT_TRUE(host.waitForStarted(10000));
    const qint64 hostPid = host.processId();
    QElapsedTimer t;
    t.start();
    // Waits until the launcher has written the process id, for at most a minute. If it never does,
    // opening the file below fails the test.
    while (!QFile::exists(pidFile) && t.elapsed() < 60000)
        QThread::msleep(50);
    // Time for the window to come up: the host waits in its dialog loop meanwhile.
    QThread::msleep(2000);
    // A wait of 0 ms just asks for the state: the host must still be running, or the kill would
    // prove nothing about an open window.
    ASSERT_FALSE(host.waitForFinished(0)) << "the dialog is still open";
    QFile f(pidFile);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const int pid = f.readAll().trimmed().toInt();
    ASSERT_GT(pid, 0);
    ::kill(pid, SIGKILL);
    QElapsedTimer after;
    after.start();
    ASSERT_TRUE(host.waitForFinished(20000));
    const QString text = QString::fromLocal8Bit(host.readAllStandardOutput());
    EXPECT_LT(after.elapsed(), 5000);
    // The dialog runs inside the start stage, so here start itself fails, unlike the kill during a
    // render, where start had already returned 0.
    EXPECT_TRUE(text.contains("\nstart -1\n")) << text.toStdString();
    EXPECT_TRUE(text.contains("\nresult -1\n")) << text.toStdString();
    const auto layer = readTiff(out);
    const auto source = readTiff(layer8);
    ASSERT_TRUE(layer && source);
    EXPECT_TRUE(samePixels(*layer, *source)) << "the layer is left as it was";
    EXPECT_EQ(linkObjects(hostPid), std::set<std::string>());
}

namespace {
// The alpha sample of every pixel, at the file's own depth.
std::vector<int> alphaOf(const VTImageBuffer& b) {
    std::vector<int> alpha;
    for (std::int32_t y = b.bounds.top; y < b.bounds.bottom; ++y)
        for (std::int32_t x = b.bounds.left; x < b.bounds.right; ++x) {
            // Alpha is the last channel: in a 16-bit RGBA pixel it begins at byte 3 × 2 = 6. A
            // buffer without alpha would give its last colour here.
            const uchar* p = b.pixelAddress(x, y) + (b.channels - 1) * b.elementSize;
            // Right for 8 bits as it stands; a 16-bit sample is copied over it as two bytes.
            std::uint16_t v = p[0];
            if (b.elementSize == 2)
                std::memcpy(&v, p, 2);
            alpha.push_back(v);
        }
    return alpha;
}
} // namespace

// A layer's transparency is its shape only where a host hands it over: the
// editor's layer keeps its cut-out, while a file on its own has no selection
// and a texture fills the whole picture.
TEST_F(TestHostRun, ACutOutIsTheShapeInAHostWhileAFileOnItsOwnIsFilledWhole) {
    const QString star = dir.filePath("star.tif");
    ASSERT_TRUE(QFile::copy(QString(LUSTRANE_SOURCE_DIR) + "/resources/samples/star.tif", star));
    QFile::setPermissions(star, QFile::ReadOwner | QFile::WriteOwner);
    const auto before = readTiff(star);
    // The test depends on a sample with an alpha channel, since alphaOf would otherwise read a
    // colour.
    ASSERT_TRUE(before && before->channels == 4);
    const QString out = dir.filePath("hosted.tif");
    const HostRun run = runHost(dir.path(), {"--in", star, "--out", out, "--setting", "Brick Wall"});
    ASSERT_EQ(run.value("result"), 0) << run.out.toStdString() << run.err.toStdString();
    const auto hosted = readTiff(out);
    const auto alone = standalone(star, "Brick Wall");
    ASSERT_TRUE(hosted && alone);
    const std::vector<int> in = alphaOf(*before), host = alphaOf(*hosted), file = alphaOf(*alone);
    const int full = before->elementSize == 2 ? 32768 : 255; // the image model's full scale
    std::size_t transparent = 0;
    for (std::size_t i = 0; i < in.size(); ++i) {
        // Adds one for each fully transparent pixel of the input.
        transparent += in[i] == 0;
        EXPECT_EQ(host[i], in[i]) << "pixel " << i;
        EXPECT_EQ(file[i], full) << "pixel " << i;
        // One wrong pixel is enough to fail the test; going on could print a message for each
        // pixel of the picture.
        if (host[i] != in[i] || file[i] != full)
            break;
    }
    // More than a quarter of the picture must be transparent, or a layer with almost no cut-out
    // could pass without showing the difference.
    EXPECT_GT(transparent, in.size() / 4);
    EXPECT_NE(samePixels(*hosted, *before), true);
}

namespace {

// Reads the samples through the test support and not through ImageIO, whose 16-bit values stop at
// 32768 and would hide the loss this is meant to find. A file that cannot be read gives an empty
// vector.
std::vector<std::uint8_t> fileSamples(const QString& path) {
    const auto samples = test::readFileSamples(path);
    return samples ? samples->bytes : std::vector<std::uint8_t>();
}

} // namespace

// The plug-in's 16-bit samples have half a 16-bit file's levels: where the
// effect draws nothing, the host keeps the file's own samples.
TEST_F(TestHostRun, ASixteenBitLayerComesBackExactlyWhereNothingIsDrawn) {
    struct Case {
        bool rgba;
        const char* setting;
        QStringList arguments;
        bool changed;
    };
    // Corona draws around a shape, so without a selection nothing is drawn on these layers and all
    // pixels must stay. Brick Wall fills its selection and must leave the rest.
    const Case cases[] = {
        {false, "Corona", {}, false},
        {true, "Corona", {}, false},
        {false, "Brick Wall", {"--selection", "30,20,90,70"}, true},
        {true, "Brick Wall", {"--selection", "30,20,90,70"}, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.rgba ? "RGBA " : "grey ") + c.setting);
        const QString in =
            test::writeSixteenBitGradient(dir.filePath(c.rgba ? "rgba16.tif" : "g16.tif"),
                                          c.rgba ? test::Picture16::Rgba : test::Picture16::Grey);
        const QString out = dir.filePath("o16.tif");
        // Both settings write to this name, so an earlier result is removed before it could be
        // taken for the new one.
        QFile::remove(out);
        const HostRun run =
            runHost(dir.path(), QStringList{"--in", in, "--out", out, "--setting", c.setting} + c.arguments);
        ASSERT_EQ(run.value("result"), 0) << run.out.toStdString() << run.err.toStdString();
        const std::vector<std::uint8_t> before = fileSamples(in), after = fileSamples(out);
        ASSERT_EQ(before.size(), after.size());
        // Four 16-bit samples make 8 bytes per pixel, one makes 2. A row of 120 pixels is 960 or
        // 240 bytes, so the RGBA pixel at 30, 20 starts at 20 × 960 + 30 × 8 = 19440.
        const std::size_t pixel = c.rgba ? 8 : 2, row = 120 * pixel;
        int outsideChanged = 0, insideChanged = 0;
        for (std::size_t y = 0; y < 90; ++y)
            for (std::size_t x = 0; x < 120; ++x) {
                // The same box as in the --selection argument. Where a case expects no change,
                // changed pixels in this box are counted as outside too.
                const bool inside = x >= 30 && x < 90 && y >= 20 && y < 70;
                const bool same = std::memcmp(before.data() + y * row + x * pixel,
                                              after.data() + y * row + x * pixel, pixel) == 0;
                (inside && c.changed ? insideChanged : outsideChanged) += !same;
            }
        EXPECT_EQ(outsideChanged, 0) << "where nothing is drawn every sample is the file's own";
        if (c.changed) {
            // The selection holds 60 × 50 = 3000 pixels, and a third of them must differ. Not all
            // can be asked for, since a drawn sample may happen to equal the old one.
            EXPECT_GT(insideChanged, 1000) << "the effect is drawn inside the selection";
        }
    }
    // Effects that draw on part of the layer by themselves, as on a file from the command line.
    for (const char* setting : {"Icicles", "Star"})
        for (test::Picture16 kind : {test::Picture16::RgbaShape, test::Picture16::Grey}) {
            SCOPED_TRACE(setting);
            const QString in = test::writeSixteenBitGradient(dir.filePath("part16.tif"), kind, 160, 120);
            const QString out = dir.filePath("o16.tif");
            QFile::remove(out);
            const HostRun run = runHost(dir.path(), {"--in", in, "--out", out, "--setting", setting});
            // The run must have succeeded before the files are compared, as a failed one may leave
            // no output to read.
            ASSERT_EQ(run.value("result"), 0) << run.out.toStdString() << run.err.toStdString();
            test::expectDrawnOnPartAndTheRestKept(in, out);
        }
}

// What the host says when nothing can be done, and how it echoes a name.
TEST_F(TestHostRun, ASelectionOffTheLayerIsSaidAndARunawayNameIsCut) {
    // The file is 160 × 120 pixels, so a selection that starts at 500, 400 lies wholly beyond it.
    // The run then ends with 1, as a cancelled one does, and not with the error -1.
    const HostRun off =
        runHost(dir.path(), {"--in", files[0], "--setting", "Brick Wall", "--selection", "500,400,600,500"});
    EXPECT_EQ(off.value("result"), 1) << off.out.toStdString();
    EXPECT_TRUE(off.out.contains("The selection does not touch the layer")) << off.out.toStdString();
    const HostRun runaway = runHost(dir.path(), {"--in", files[0], "--setting", QString(100000, 'x')});
    // 80 characters of the name are kept and an ellipsis marks the cut.
    EXPECT_TRUE(runaway.err.contains("no setting named " + QString(80, 'x') + "\u2026"))
        << runaway.err.size();
    // Leaves room for the message around the cut name, while a second place that echoed the name
    // in full would go far beyond it.
    EXPECT_LT(runaway.err.size(), 400);
}
