// The window's X server ends under it (killed, or the session's end): Qt then ends the
// program at once, and the launch's hand-over block and its lock must go with it.

#include "ProgramTestSupport.h"

#include "app/AppPaths.h"
#include "app/SingleInstanceHandOver.h"
#include "platform/NamedSharedMemory.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <csignal>

#include <unistd.h>

using namespace lustrane;
using namespace lustrane::test;

// The order matters: the server must be up before the names can be worked out, and the block must
// be seen to exist before the server is killed, or its absence afterwards would prove nothing.
TEST(ProgramDisplayGone, TheHandOverBlockAndItsLockGoWithTheDisplay) {
    if (QStandardPaths::findExecutable("Xvfb").isEmpty())
        GTEST_SKIP() << "needs Xvfb";
    // A display of the test's own, numbered by the server itself.
    QProcess xvfb;
    xvfb.setProcessChannelMode(QProcess::SeparateChannels);
    xvfb.setStandardErrorFile(QProcess::nullDevice());
    // With -displayfd 1 the server picks a free display and writes its number to standard output,
    // so runs side by side do not clash.
    xvfb.start("Xvfb", {"-displayfd", "1", "-screen", "0", "1024x768x24", "-nolisten", "tcp"});
    ASSERT_TRUE(xvfb.waitForStarted(10000));
    // The number may arrive in pieces, and only the newline shows that it is whole: "1" could be
    // the start of "12". The loop gives up after 200 waits of 50 ms, about 10 seconds.
    QByteArray number;
    for (int i = 0; i < 200 && !number.endsWith('\n'); ++i)
        if (xvfb.waitForReadyRead(50))
            number += xvfb.readAllStandardOutput();
    number = number.trimmed();
    ASSERT_FALSE(number.isEmpty()) << "Xvfb gave no display";
    const QByteArray display = ":" + number;

    const QString name = SingleInstanceHandOver::blockName(
        AppPaths::applicationTitle(), getuid(), SingleInstanceHandOver::displayOf(display, QByteArray()));
    // On Linux, POSIX shared memory shows up as files under /dev/shm, so plain file checks can
    // tell whether the block and the lock are there.
    const QString block =
        QString::fromStdString("/dev/shm" + platform::NamedSharedMemory::posixName(name.toStdString()));
    const QString lock =
        QString::fromStdString("/dev/shm" + platform::NamedSharedMemory::posixName(
                                                "lustrane-mutex." + name.toStdString() + " lock"));

    QTemporaryDir home;
    const QString file = copySample(home, "star.tif");
    const QString map = home.filePath("map.txt");
    QProcessEnvironment env = programEnvironment(home.path());
    env.insert("DISPLAY", QString::fromLatin1(display));
    env.insert("LUSTRANE_TEST_WINDOW_MAP", map);
    QProcess program;
    program.setProcessEnvironment(env);
    program.start(LUSTRANE_PROGRAM, {file});
    ASSERT_TRUE(program.waitForStarted(10000));
    // Up once the preview is drawn and the map written.
    for (int i = 0; i < 1200 && !QFile::exists(map) && program.state() == QProcess::Running; ++i)
        program.waitForFinished(50);
    ASSERT_TRUE(QFile::exists(map)) << program.readAllStandardError().toStdString();
    EXPECT_TRUE(QFile::exists(block)) << "the window holds its block: " << block.toStdString();

    // SIGKILL cannot be caught, so the server gets no chance to shut down in order and the program
    // just loses its connection.
    kill(pid_t(xvfb.processId()), SIGKILL);
    xvfb.waitForFinished(5000);
    const bool ended = program.waitForFinished(15000);
    // A program that hangs is killed here, so that none is left running after the test.
    if (!ended) {
        program.kill();
        program.waitForFinished();
    }
    EXPECT_TRUE(ended) << "the program outlived its display";
    // NormalExit means the program ended by exiting and not by a signal; its exit code is left
    // open.
    EXPECT_EQ(program.exitStatus(), QProcess::NormalExit) << program.readAllStandardError().toStdString();
    EXPECT_FALSE(QFile::exists(block)) << block.toStdString();
    EXPECT_FALSE(QFile::exists(lock)) << lock.toStdString();
}
