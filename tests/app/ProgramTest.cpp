#include "app/ImageIO.h"

#include <gtest/gtest.h>

#include <QCryptographicHash>
#include <QFile>
#include <QProcess>
#include <QProcessEnvironment>
#include <QTemporaryDir>

using namespace lustrane;

// The program itself, as a user runs it without a display.

namespace {

struct ProgramRun {
    int status = -1;
    QString errors;
};

ProgramRun runProgram(const QStringList& arguments, const QString& home) {
    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.remove("DISPLAY");
    env.remove("WAYLAND_DISPLAY");
    env.remove("QT_QPA_PLATFORM");
    // Settings, user presets and shared data all inside the test's folder.
    env.insert("HOME", home);
    env.insert("XDG_CONFIG_HOME", home + "/config");
    env.insert("XDG_DATA_HOME", home + "/data");
    env.insert("LUSTRANE_APPDATA", home + "/appdata");
    // Qt's off-screen platform keeps its screen objects to the end; that is
    // not ours to report.
    env.insert("ASAN_OPTIONS", "detect_leaks=0");
    p.setProcessEnvironment(env);
    p.start(LUSTRANE_PROGRAM, arguments);
    if (!p.waitForFinished(120000))
        return {};
    return {p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1, QString::fromLocal8Bit(p.readAllStandardError())};
}

QByteArray digest(const QString& path) {
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return {};
    return QCryptographicHash::hash(f.readAll(), QCryptographicHash::Sha1);
}

QString copySample(const QTemporaryDir& dir, const char* name) {
    const QString target = dir.filePath(name);
    QFile::copy(QString(LUSTRANE_SOURCE_DIR "/resources/samples/") + name, target);
    QFile::setPermissions(target, QFile::ReadOwner | QFile::WriteOwner);
    return target;
}

} // namespace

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
