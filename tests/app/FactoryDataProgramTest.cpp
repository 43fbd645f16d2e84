#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QProcessEnvironment>
#include <QTemporaryDir>

// The program run from the build tree finds the factory presets that the build
// copied beside it, unless LUSTRANE_APPDATA names another machine-wide folder.

namespace {

int runProgram(const QStringList& arguments, const QString& home, const QString& appData) {
    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.remove("DISPLAY");
    env.remove("WAYLAND_DISPLAY");
    env.insert("HOME", home);
    env.insert("XDG_CONFIG_HOME", home + "/config");
    env.insert("XDG_DATA_HOME", home + "/data");
    env.remove("LUSTRANE_APPDATA");
    if (!appData.isEmpty())
        env.insert("LUSTRANE_APPDATA", appData);
    env.insert("ASAN_OPTIONS", "detect_leaks=0");
    p.setProcessEnvironment(env);
    p.start(LUSTRANE_PROGRAM, arguments);
    if (!p.waitForFinished(120000) || p.exitStatus() != QProcess::NormalExit)
        return -1;
    return p.exitCode();
}

} // namespace

TEST(FactoryDataProgramTest, FactoryPresetsFromTheBuildTreeUnlessTheEnvironmentSaysOtherwise) {
    QTemporaryDir dir;
    const QString tiff = dir.filePath("star.tif");
    ASSERT_TRUE(QFile::copy(LUSTRANE_SOURCE_DIR "/resources/samples/star.tif", tiff));
    QFile::setPermissions(tiff, QFile::ReadOwner | QFile::WriteOwner);
    const QStringList arguments{"-no-ui", "-s:Bevel, Soft Pillow", tiff};

    EXPECT_EQ(runProgram(arguments, dir.path(), QString()), 0);
    // The name alone, as a user may type it, finds the preset in its category.
    EXPECT_EQ(runProgram({"-no-ui", "-s:soft pillow", tiff}, dir.path(), QString()), 0);
    // An empty machine-wide folder holds no such preset: status 3.
    ASSERT_TRUE(QDir(dir.path()).mkpath("appdata"));
    EXPECT_EQ(runProgram(arguments, dir.path(), dir.filePath("appdata")), 3);
}
