#include "ProgramTestSupport.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QElapsedTimer>
#include <QThread>

#include <csignal>
#include <vector>

using namespace lustrane;
using namespace lustrane::test;

// A batch run as a terminal user sees it: a line per file, a closing count,
// and Ctrl-C or a closing terminal stopping it with every file whole.

namespace {

// Five copies of the landscape and the star: long enough to be caught in the
// middle of a render or a save.
QStringList makeBatch(const QTemporaryDir& dir) {
    QStringList files;
    for (int i = 0; i < 5; ++i)
        files << copySample(dir, "landscape.jpg", QStringLiteral("land%1.jpg").arg(i));
    files << copySample(dir, "star.tif");
    return files;
}

QStringList leftovers(const QTemporaryDir& dir) {
    // Saves go through hidden temporary files beside their targets.
    return QDir(dir.path()).entryList(QDir::Files | QDir::Hidden).filter(QRegExp("^\\."));
}

} // namespace

TEST(ProgramCancelTest, EveryFileGetsALineAndTheRunACount) {
    QTemporaryDir dir;
    const QString jpeg = copySample(dir, "landscape.jpg");
    const QString broken = dir.filePath("broken.jpg");
    {
        QFile f(broken);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("\xFF\xD8\xFF\xE0 not really a JPEG");
    }
    const QString tiff = copySample(dir, "star.tif");
    const QByteArray brokenBefore = digest(broken);
    const ProgramRun run = runProgram({"-no-ui", "-s:" LUSTRANE_TEST_EFFECT, jpeg, broken, tiff}, dir.path());
    EXPECT_EQ(run.status, 1);
    EXPECT_TRUE(run.output.isEmpty()) << run.output.toStdString();
    const QStringList lines = run.errors.split('\n', Qt::SkipEmptyParts).filter(QRegExp("^(/|\\d+ files)"));
    ASSERT_EQ(lines.size(), 4) << run.errors.toStdString();
    EXPECT_TRUE(lines[0].startsWith(jpeg + ": " LUSTRANE_TEST_EFFECT ", ")) << lines[0].toStdString();
    EXPECT_TRUE(lines[0].endsWith(" s, rendered")) << lines[0].toStdString();
    EXPECT_TRUE(lines[1].startsWith(broken + ": ")) << lines[1].toStdString();
    EXPECT_TRUE(lines[1].contains("failed: Unable to load")) << lines[1].toStdString();
    EXPECT_TRUE(lines[2].endsWith(" s, rendered")) << lines[2].toStdString();
    EXPECT_EQ(lines[3], "3 files: 2 rendered, 1 failed");
    // Not a terminal: no progress line was drawn.
    EXPECT_FALSE(run.errors.contains('\r'));
    EXPECT_EQ(digest(broken), brokenBefore);
}

TEST(ProgramCancelTest, SignalsStopTheBatchAndLeaveEveryFileWhole) {
    QTemporaryDir home;
    // The batch rendered to its end, for what a completed file must hold.
    QTemporaryDir reference;
    const QStringList referenceFiles = makeBatch(reference);
    std::vector<QByteArray> original, rendered;
    for (const QString& f : referenceFiles)
        original.push_back(digest(f));
    QElapsedTimer clock;
    clock.start();
    QStringList arguments = {"-no-ui", "-s:" LUSTRANE_TEST_EFFECT};
    ASSERT_EQ(runProgram(arguments + referenceFiles, home.path()).status, 0);
    const qint64 whole = clock.elapsed();
    for (const QString& f : referenceFiles)
        rendered.push_back(digest(f));

    const struct {
        int signal;
        double at; // share of the whole run's time
    } cases[] = {{SIGINT, 0.2},   {SIGTERM, 0.2}, {SIGHUP, 0.2},  {SIGINT, 0.55},
                 {SIGTERM, 0.55}, {SIGHUP, 0.55}, {SIGTERM, 0.85}};
    int interrupted = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "signal " << c.signal << " at " << c.at);
        QTemporaryDir dir;
        const QStringList files = makeBatch(dir);
        QProcess p;
        p.setProcessEnvironment(programEnvironment(home.path()));
        p.start(LUSTRANE_PROGRAM, arguments + files);
        ASSERT_TRUE(p.waitForStarted());
        QThread::msleep(static_cast<unsigned long>(whole * c.at));
        const bool sent =
            p.state() == QProcess::Running && ::kill(static_cast<pid_t>(p.processId()), c.signal) == 0;
        ASSERT_TRUE(p.waitForFinished(120000));
        const ProgramRun run = finishedRun(p);
        int complete = 0;
        for (int i = 0; i < files.size(); ++i) {
            const QByteArray now = digest(files[i]);
            EXPECT_TRUE(now == original[i] || now == rendered[i]) << files[i].toStdString() << " is neither";
            complete += now == rendered[i];
        }
        EXPECT_EQ(leftovers(dir), QStringList());
        if (run.status == 0) {
            // It ended before the signal came.
            EXPECT_EQ(complete, files.size());
            continue;
        }
        if (run.status == -1) {
            // The signal came before the program had set up: it died of it, as
            // any program does, before it touched a file.
            EXPECT_EQ(complete, 0);
            continue;
        }
        // A signal that comes after the last file still ends the run with its status.
        interrupted += complete < files.size();
        EXPECT_TRUE(sent);
        EXPECT_EQ(run.status, 128 + c.signal) << run.errors.toStdString();
        EXPECT_TRUE(run.errors.contains(QRegExp(QStringLiteral("(^|\\n)6 files: %1 rendered").arg(complete))))
            << run.errors.toStdString();
    }
    // The moments are spread over the run so that some land inside it.
    EXPECT_GT(interrupted, 0);
}
