#include "tests/filter/TestSupport.h"
#include "tests/ui/UiTestSupport.h"

#include "app/AppPaths.h"
#include "app/SingleInstanceHandOver.h"
#include "app/codecs/ImageIO.h"
#include "platform/NamedSharedMemory.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QImage>
#include <QProcess>
#include <QSettings>
#include <QTemporaryDir>
#include <QWidget>

#include <csignal>
#include <cstring>
#include <string>

#include <sched.h>
#include <unistd.h>

using namespace lustrane;
using namespace lustrane::test;

namespace {

// While it lasts the calling thread, and every process it starts, may use one core only: the
// first of those it had. The program's pool sizes itself from them and gets one thread.
class OneCore {
public:
    OneCore() {
        CPU_ZERO(&m_before);
        if (sched_getaffinity(0, sizeof m_before, &m_before) != 0)
            return;
        for (int cpu = 0; cpu < CPU_SETSIZE; ++cpu)
            if (CPU_ISSET(cpu, &m_before)) {
                cpu_set_t one;
                CPU_ZERO(&one);
                CPU_SET(cpu, &one);
                m_pinned = sched_setaffinity(0, sizeof one, &one) == 0;
                return;
            }
    }
    ~OneCore() {
        if (m_pinned)
            sched_setaffinity(0, sizeof m_before, &m_before);
    }
    OneCore(const OneCore&) = delete;
    OneCore& operator=(const OneCore&) = delete;
    bool pinned() const { return m_pinned; }

private:
    cpu_set_t m_before;
    bool m_pinned = false;
};

QByteArray pixels(const QString& path) {
    ImageIO io;
    io.readImage(path);
    const auto buffer = io.currentImageBuffer();
    if (!buffer)
        return QByteArray();
    QByteArray bytes;
    for (int y = 0; y < buffer->bounds.height(); ++y)
        bytes.append(reinterpret_cast<const char*>(buffer->data) +
                         static_cast<qptrdiff>(y) * buffer->rowBytes,
                     buffer->bounds.width() * buffer->pixelBytes);
    return bytes;
}

// The real program under a display, its settings and user data in a folder of the test's.
class WindowLaunch : public ::testing::Test {
protected:
    void SetUp() override {
        ensureUiApplication();
        if (qEnvironmentVariable("DISPLAY").isEmpty() || QGuiApplication::platformName() != "xcb")
            GTEST_SKIP() << "needs a display (ctest -L xvfb)";
    }
    // The program's environment: its settings and user data in the test's folder, on the display.
    QProcessEnvironment programEnvironment() const {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("XDG_CONFIG_HOME", m_dir.path() + "/config");
        env.insert("XDG_DATA_HOME", m_dir.path() + "/data");
        env.insert("HOME", m_dir.path());
        env.remove("QT_QPA_PLATFORM");
        env.insert("ASAN_OPTIONS", "detect_leaks=0");
        return env;
    }
    // testhost over the plug-in: the program's window as the host's dialog, answered by the
    // program's test hook (or no dialog at all without an answer).
    int run(const QStringList& arguments, const QString& answer, const QString& picture = QString(),
            int timeoutMs = 120000) {
        QProcess program;
        QProcessEnvironment env = programEnvironment();
        env.insert("LUSTRANE_SERVER_PATH", LUSTRANE_PROGRAM);
        if (!answer.isEmpty())
            env.insert("LUSTRANE_TEST_WINDOW_ANSWER", answer);
        if (!picture.isEmpty())
            env.insert("LUSTRANE_TEST_WINDOW_PICTURE", picture);
        program.setProcessEnvironment(env);
        QStringList all{"--plugin", LUSTRANE_PLUGIN, "--in", sampleFile("landscape.jpg")};
        if (!answer.isEmpty())
            all << "--dialog";
        program.start(QStringLiteral(LUSTRANE_TESTHOST), all + arguments);
        if (!program.waitForFinished(timeoutMs)) {
            program.kill();
            program.waitForFinished();
            return -1;
        }
        m_err = QString::fromLocal8Bit(program.readAllStandardError() + program.readAllStandardOutput());
        return program.exitCode();
    }
    // The program's own window over files, answered by its test hook; its exit status, or -1
    // when it has not ended within the time (it froze).
    int runWindow(const QStringList& files, const QString& answer, int timeoutMs) {
        QProcess program;
        QProcessEnvironment env = programEnvironment();
        env.insert("LUSTRANE_TEST_WINDOW_ANSWER", answer);
        env.insert("LUSTRANE_TEST_WINDOW_MAP", m_dir.path() + "/map.txt");
        program.setProcessEnvironment(env);
        program.start(QStringLiteral(LUSTRANE_PROGRAM), files);
        if (!program.waitForFinished(timeoutMs)) {
            program.kill();
            program.waitForFinished();
            return -1;
        }
        m_err = QString::fromLocal8Bit(program.readAllStandardError());
        return program.exitStatus() == QProcess::NormalExit ? program.exitCode() : -1;
    }
    // A small copy of the sample: a window on one core starts in seconds.
    QString smallCopy(const QString& name) {
        const QString target = m_dir.path() + "/" + name;
        QFile::remove(target);
        QImage(sampleFile("landscape.jpg")).scaled(360, 240).save(target, "JPEG");
        return target;
    }
    QString copy(const QString& name) {
        const QString target = m_dir.path() + "/" + name;
        QFile::copy(sampleFile("landscape.jpg"), target);
        QFile(target).setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
        return target;
    }
    QString conf() const { return m_dir.path() + "/config/Vantroke/Lustrane 7.conf"; }

    QTemporaryDir m_dir;
    QString m_err;
};

} // namespace

// Accepted with OK, the next run without a setting from the host opens with that setting, at
// the size the user gave the window in between, and OK renders what the setting by name does.
TEST_F(WindowLaunch, TheNextRunOpensWithTheAcceptedSettingAndTheUsersSize) {
    const QString first = m_dir.path() + "/first.tif";
    ASSERT_EQ(run({"--setting", "Wood", "--out", first}, "ok"), 0) << m_err.toStdString();
    {
        QSettings settings(conf(), QSettings::IniFormat);
        EXPECT_EQ(settings.value("FilterDialog/Last Mode").toString(), "Wood") << m_err.toStdString();
        EXPECT_FALSE(settings.value("FilterDialog/geometry").toByteArray().isEmpty());
        // The user made the window another size and put it elsewhere.
        QWidget sized;
        sized.setGeometry(30, 40, 1230, 700);
        sized.show();
        QCoreApplication::processEvents();
        settings.setValue("FilterDialog/geometry", sized.saveGeometry());
    }
    EXPECT_EQ(
        QDir(m_dir.path() + "/data/Vantroke/Lustrane 7/Lustrane/Recently Used").entryList({"*.f1s"}).size(),
        1);

    const QString second = m_dir.path() + "/second.tif";
    const QString picture = m_dir.path() + "/second-run.png";
    ASSERT_EQ(run({"--out", second}, "ok", picture), 0) << m_err.toStdString();
    EXPECT_EQ(QImage(picture).size(), QSize(1230, 700));
    const QString reference = m_dir.path() + "/reference.tif";
    ASSERT_EQ(run({"--setting", "Wood", "--out", reference}, QString()), 0) << m_err.toStdString();
    EXPECT_FALSE(pixels(reference).isEmpty());
    EXPECT_EQ(pixels(second), pixels(reference));
    const QString brick = m_dir.path() + "/brick.tif";
    ASSERT_EQ(run({"--setting", "Brick Wall", "--out", brick}, QString()), 0) << m_err.toStdString();
    EXPECT_NE(pixels(second), pixels(brick));
}

// The window alone on a file: every end it handles (OK, Cancel, SIGTERM, SIGINT, SIGHUP) takes
// the launch's hand-over block and its lock along, and a signal ends it with 128 + the signal,
// the file as it was.
TEST_F(WindowLaunch, EveryEndTakesTheHandOverBlockAndItsLockAlong) {
    const QString name = SingleInstanceHandOver::blockName(AppPaths::applicationTitle(), getuid(),
                                                           SingleInstanceHandOver::currentDisplay());
    const QString block =
        QString::fromStdString("/dev/shm" + platform::NamedSharedMemory::posixName(name.toStdString()));
    const QString lock =
        QString::fromStdString("/dev/shm" + platform::NamedSharedMemory::posixName(
                                                "lustrane-mutex." + name.toStdString() + " lock"));
    struct End {
        const char* answer;
        int signal;
        int status;
    };
    const End ends[] = {{"ok", 0, 0},
                        {"cancel", 0, 0},
                        {nullptr, SIGTERM, 143},
                        {nullptr, SIGINT, 130},
                        {nullptr, SIGHUP, 129}};
    for (const End& end : ends) {
        SCOPED_TRACE(end.answer ? end.answer : strsignal(end.signal));
        const QString file = m_dir.path() + "/small.jpg";
        QFile::remove(file);
        ASSERT_TRUE(QImage(sampleFile("landscape.jpg")).scaled(96, 64).save(file, "JPEG"));
        const QByteArray before = pixels(file);
        const QString map = m_dir.path() + "/map.txt";
        QFile::remove(map);
        QProcess program;
        QProcessEnvironment env = programEnvironment();
        env.insert("LUSTRANE_TEST_WINDOW_MAP", map);
        if (end.answer)
            env.insert("LUSTRANE_TEST_WINDOW_ANSWER", end.answer);
        program.setProcessEnvironment(env);
        program.start(QStringLiteral(LUSTRANE_PROGRAM), {file});
        ASSERT_TRUE(program.waitForStarted());
        if (end.signal) {
            // Up once the preview is drawn and the map written.
            for (int i = 0; i < 600 && !QFile::exists(map) && program.state() == QProcess::Running; ++i)
                program.waitForFinished(50);
            ASSERT_TRUE(QFile::exists(map)) << program.readAllStandardError().toStdString();
            EXPECT_TRUE(QFile::exists(block)) << block.toStdString();
            kill(pid_t(program.processId()), end.signal);
        }
        if (!program.waitForFinished(60000)) {
            program.kill();
            program.waitForFinished();
        }
        EXPECT_EQ(program.exitStatus(), QProcess::NormalExit);
        EXPECT_EQ(program.exitCode(), end.status) << program.readAllStandardError().toStdString();
        EXPECT_FALSE(QFile::exists(block)) << block.toStdString();
        EXPECT_FALSE(QFile::exists(lock)) << lock.toStdString();
        if (end.signal) {
            EXPECT_EQ(pixels(file), before);
        } else if (QLatin1String(end.answer) == QLatin1String("ok")) {
            EXPECT_NE(pixels(file), before);
        }
    }
}

// On one core (the pool of one thread) the window answers: its preview is drawn and OK renders,
// over one file and over a batch of three, with the pixels of the same run on every core.
TEST_F(WindowLaunch, OnOneCoreTheWindowAndABatchOfThreeRenderAsOnEveryCore) {
    const QStringList batches[] = {{"photo.jpg"}, {"first.jpg", "second.jpg", "third.jpg"}};
    for (const QStringList& names : batches) {
        SCOPED_TRACE(names.join(' ').toStdString());
        QStringList files;
        for (const QString& name : names)
            files << smallCopy(name);
        const QByteArray before = pixels(files.first());
        std::vector<QByteArray> everyCore;
        ASSERT_EQ(runWindow(files, "ok", 120000), 0) << m_err.toStdString();
        for (const QString& file : files)
            everyCore.push_back(pixels(file));
        for (const QString& name : names)
            smallCopy(name);
        {
            OneCore pinned;
            ASSERT_TRUE(pinned.pinned());
            if (runWindow(files, "ok", 60000) != 0) {
                ADD_FAILURE() << "froze on one core " << m_err.toStdString();
                continue;
            }
        }
        for (int i = 0; i < files.size(); ++i) {
            EXPECT_NE(pixels(files[i]), before) << files[i].toStdString();
            EXPECT_EQ(pixels(files[i]), everyCore[static_cast<std::size_t>(i)]) << files[i].toStdString();
        }
    }
}

// The hosts' renders on one core: a setting by name without a window, and the window's OK over
// the host's layer, each with the pixels of the same render on every core.
TEST_F(WindowLaunch, OnOneCoreTheHostsRendersAreThoseOfEveryCore) {
    for (const QString& answer : {QString(), QStringLiteral("ok")}) {
        SCOPED_TRACE(answer.isEmpty() ? "no window" : "the window's OK");
        const QString all = m_dir.path() + "/all.tif", one = m_dir.path() + "/one.tif";
        ASSERT_EQ(run({"--setting", "Wood", "--out", all}, answer), 0) << m_err.toStdString();
        {
            OneCore pinned;
            ASSERT_TRUE(pinned.pinned());
            ASSERT_EQ(run({"--setting", "Wood", "--out", one}, answer, QString(), 60000), 0)
                << "froze on one core " << m_err.toStdString();
        }
        EXPECT_FALSE(pixels(one).isEmpty());
        EXPECT_EQ(pixels(one), pixels(all));
    }
}
