/*
 * Runs whole batches through Renderer, from reading a file to writing the result, and compares the
 * files, reports and return codes with what is expected. Batch creates small text files that
 * FakeImageIO reads as images, a FunctionStage paints them, and TestDiskDelegate records each step
 * before or while the real delegate does its work. Some tests read and write on a worker while the
 * next image renders; these use atomics and bounded waits to arrange the order. Hooks and settings
 * shared by the process are reset by the test that sets them.
 */
#include "FakeHostAdapter.h"
#include "RenderTestSupport.h"
#include "TestFilter.h"
#include "render/ImageFileError.h"
#include "render/delegates/RemoteRenderDelegate.h"
#include "render/delegates/RenderAndSaveToDiskDelegate.h"
#include "render/delegates/RenderErrorReport.h"
#include "render/final/FinalRenderStatistics.h"
#include "render/final/Renderer.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QSettings>
#include <QTemporaryDir>
#include <QTextStream>

#include <gtest/gtest.h>

#include <atomic>

namespace lustrane::test {
namespace {

// Polls until done() holds or three seconds have passed: long enough for any
// wait the tests arrange, short enough that a missing step fails rather than hangs.
template <class Done> void waitAtMost3s(const Done& done) {
    // Returns in the same way on success and on timeout, so the caller has to check the condition
    // again.
    QElapsedTimer clock;
    clock.start();
    while (!done() && clock.elapsed() < 3000)
        QThread::msleep(1);
}

// "Files" of the form "W H V" hold a W × H RGB image of value V; "bad",
// "oom" and "odd" fail to read in three ways. Writing records size, first
// sample and quality, and fails for paths under a folder named "locked".
class FakeImageIO : public IImageIO {
public:
    // offersAnother: a batch may read and write on a worker through copies of this reader.
    explicit FakeImageIO(bool offersAnother = false) : m_offersAnother(offersAnother) {}
    // Returning null keeps a batch reading and writing in turn. A copy offers further copies in
    // the same way.
    std::shared_ptr<IImageIO> another() const override {
        return m_offersAnother ? std::make_shared<FakeImageIO>(true) : nullptr;
    }
    // Called before each write, on the thread that writes.
    static inline std::function<void(const VTImageBuffer&)> beforeWrite;

    void readImage(const QString& path) override {
        QFile file(path);
        if (!file.open(QIODevice::ReadOnly))
            throw ImageFileError(QStringLiteral("The file does not exist."));
        const QString text = QString::fromUtf8(file.readAll()).trimmed();
        if (text == "bad")
            throw ImageFileError(QStringLiteral("Not a TIFF file."));
        if (text == "oom")
            throw std::bad_alloc();
        // An int is not derived from std::exception, so it tests the handling of exceptions that
        // carry no message.
        if (text == "odd")
            throw 5;
        // A long read that asks, as a real decoder does, whether to stop.
        if (text == "slow") {
            // Ends with kCancelled at the first poll that answers yes. If none does, the ordinary
            // error below appears in the report and fails the test instead of passing as a cancel.
            for (int row = 0; row < 100000; ++row)
                if (m_stop && m_stop())
                    throw ImageFileError(QStringLiteral("cancelled"), ImageFileError::kCancelled);
            throw ImageFileError(QStringLiteral("The read was never asked to stop."));
        }
        // Words after the third are ignored, so a file written by writeImage, such as "6 6 200
        // 0.8", can be read again as an image.
        const QStringList f = text.split(' ');
        m_image = makeFilledBuffer<uchar>(Rect(0, 0, f.value(0).toInt(), f.value(1).toInt()), 3,
                                          static_cast<uchar>(f.value(2).toInt()));
    }
    std::shared_ptr<VTImageBuffer> currentImage() const override { return m_image; }
    void setStopRequest(std::function<bool()> stop) override { m_stop = std::move(stop); }
    void writeImage(const QString&, const QString& outputPath, const ParameterMap&,
                    const std::shared_ptr<VTImageBuffer>& image, float quality) override {
        // Runs on the writing thread before the file is opened, so a test that blocks here holds
        // back the write while the old content is still in place.
        if (beforeWrite)
            beforeWrite(*image);
        // Checked before opening, so a refused write leaves the existing file intact.
        if (outputPath.contains("/locked/"))
            throw ImageFileError(QStringLiteral("Permission denied."));
        QFile file(outputPath);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        // A written file has a fourth word, the quality, which an input file lacks. That is how
        // the tests tell a file written again from one left alone.
        QTextStream(&file) << image->width() << ' ' << image->height() << ' '
                           << sampleAt<uchar>(*image, 0, 0, 0) << ' ' << quality;
    }

private:
    bool m_offersAnother;
    std::shared_ptr<VTImageBuffer> m_image;
    std::function<bool()> m_stop;
};

// Records what the run asks of the delegate and then lets the real one act. The error report is
// caught here and goes no further.
class TestDiskDelegate : public RenderAndSaveToDiskDelegate {
public:
    TestDiskDelegate(ProgressAbortDelegate* wrapped, const QString& folder, const QString& suffix,
                     bool overlap = false)
        : RenderAndSaveToDiskDelegate(wrapped, folder, suffix, std::make_shared<FakeImageIO>(overlap)) {
        // Overlapping needs both this switch and a reader that offers another, so one flag sets
        // the two.
        setOverlapFiles(overlap);
    }
    int maxOutputSize() override { return limit; }
    void beginImage(int index, const QString& name, const ParameterMap& parameters) override {
        begun.push_back(index);
        RenderAndSaveToDiskDelegate::beginImage(index, name, parameters);
    }
    void saveImage(const BufferPtr& output, VTResult result, QString& errors) override {
        saved.push_back(result);
        // Noted before the base class is called, so a file told of during this very save does not
        // count.
        toldAtSave.push_back(toldCount);
        RenderAndSaveToDiskDelegate::saveImage(output, result, errors);
    }

    // 0 sets no limit on the output size.
    int limit = 0;
    std::vector<int> begun;
    std::vector<VTResult> saved;
    std::vector<QString> reports;
    QStringList told; // each file's outcome as fileSaved had it, in order
    // Atomic because a render body reads it while the run is still going on.
    std::atomic<int> toldCount{0};
    std::vector<int> toldAtSave; // how many files had been told of when each saveImage began

protected:
    void showErrorReport(const QString& errors) override { reports.push_back(errors); }
    void fileSaved(const SavedFile& file) override {
        // leftAsItWas prints as 0 or 1. With no failure the text ends in a space, as in "0 a.tif 0
        // 0 ", which the expected strings keep.
        told << QString("%1 %2 %3 %4 %5")
                    .arg(file.index)
                    .arg(QFileInfo(file.name).fileName())
                    .arg(file.result)
                    .arg(file.leftAsItWas)
                    .arg(file.failure.trimmed());
        ++toldCount;
    }
};

// A batch in a temporary folder that is removed with the object. The body paints the picture with
// 200 unless a test replaces it, and the host knows each file by its id.
struct Batch {
    QTemporaryDir dir;
    FakeHostAdapter host;
    QList<int> ids;
    std::function<void(RenderStageTask<uchar>&, Image<uchar>&)> body =
        [](RenderStageTask<uchar>&, Image<uchar>& out) { out.fillRect(200, out.bounds()); };

    QString add(const QString& name, const QString& content) {
        const QString path = dir.filePath(name);
        QFile file(path);
        file.open(QIODevice::WriteOnly);
        file.write(content.toUtf8());
        // The id is taken before the append, so the first file of an empty batch gets 100. Adding
        // a name twice gives two ids for one file, with the later content.
        const int id = 100 + ids.size();
        host.names[id] = path;
        host.tags[id] = 7;
        ids.append(id);
        return path;
    }
    Renderer renderer() {
        return Renderer(&host, [this] {
            auto filter = std::make_shared<TestFilter>();
            // Copied each time a filter is made, so a body set at any point before the render
            // takes effect. The factory holds this, so the batch has to outlive the renderer.
            auto body_ = body;
            filter->pipeline8.builder = [body_](TestPipeline<uchar>& p, const ParameterMap&) {
                p.setStages({std::make_shared<FunctionStage<uchar>>(&p, body_)});
            };
            return filter;
        });
    }
    static QString read(const QString& path) {
        QFile file(path);
        // A file that is missing reads as an empty string, which differs from the content of a
        // written one.
        return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
    }
};

TEST(RenderToDiskTest, SavesEveryImageUnderItsOutputName) {
    Batch b;
    b.add("photo.old.tif", "30 20 10");
    b.add("second.jpg", "8 8 10");
    QDir(b.dir.path()).mkdir("out");
    RecordingDelegate progress;
    TestDiskDelegate delegate(&progress, b.dir.filePath("out"), "_x");
    std::vector<VTResult> recorded;
    // The recorder refers to locals of this test, so it has to be taken out before they go.
    setFinalRenderEventRecorder(
        [&](VTResult r, const QDateTime&, const std::shared_ptr<VTImageBuffer>& input, const ParameterMap&) {
            recorded.push_back(r);
            EXPECT_NE(input, nullptr);
        });
    EXPECT_EQ(b.renderer().renderToDisk(&delegate, b.ids), kResultDone);
    setFinalRenderEventRecorder(nullptr);

    // The suffix goes before the first dot of the name. 0.8 is the quality when no preference is
    // stored.
    EXPECT_EQ(Batch::read(b.dir.filePath("out/photo_x.old.tif")), "30 20 200 0.8");
    EXPECT_EQ(Batch::read(b.dir.filePath("out/second_x.jpg")), "8 8 200 0.8");
    EXPECT_EQ(delegate.outputPath(), b.dir.filePath("out/second_x.jpg"));
    EXPECT_TRUE(delegate.reports.empty());
    EXPECT_EQ(recorded, (std::vector<VTResult>{0, 0}));
    ASSERT_FALSE(progress.overall.empty());
    EXPECT_DOUBLE_EQ(progress.overall.back(), 1.0);
}

TEST(RenderToDiskTest, PixelsOutsideTheEffectsOutputRectangleKeepThePicture) {
    Batch b;
    b.add("photo.tif", "30 20 10");
    QDir(b.dir.path()).mkdir("out");
    RecordingDelegate progress;
    TestDiskDelegate delegate(&progress, b.dir.filePath("out"), "_x");
    Renderer renderer(&b.host, [&b] {
        auto filter = std::make_shared<TestFilter>();
        auto body = b.body;
        filter->pipeline8.builder = [body](TestPipeline<uchar>& p, const ParameterMap&) {
            p.setStages({std::make_shared<FunctionStage<uchar>>(&p, body)});
        };
        // An effect that draws into part of the picture only, away from its first pixel.
        filter->outputRectHook = [](const Rect&) { return Rect(10, 10, 20, 20); };
        return filter;
    });
    EXPECT_EQ(renderer.renderToDisk(&delegate, b.ids), kResultDone);
    // The file records the sample at (0, 0), which lies outside the painted rectangle and so must
    // still be the picture's 10. The fourth word shows that the file was written for the pixels
    // that did change.
    EXPECT_EQ(Batch::read(b.dir.filePath("out/photo_x.tif")), "30 20 10 0.8");
}

TEST(RenderToDiskTest, LoadFailuresAreListedInBatchOrderAndFailTheRun) {
    Batch b;
    const QString missing = b.dir.filePath("gone.tif");
    // This path is never created, so opening it fails. Its id is added by hand, ahead of those
    // that add() hands out.
    b.host.names[1] = missing;
    b.ids.append(1);
    const QString bad = b.add("bad.tif", "bad");
    const QString oom = b.add("oom.tif", "oom");
    const QString odd = b.add("odd.tif", "odd");
    b.add("good.tif", "4 4 1");
    TestDiskDelegate delegate(nullptr, QString(), QString());
    // One good image does not make up for the failures: the run as a whole fails, yet it goes on
    // to the last file.
    EXPECT_EQ(b.renderer().renderToDisk(&delegate, b.ids), kResultFailed);
    ASSERT_EQ(delegate.reports.size(), 1u);
    EXPECT_EQ(delegate.reports[0],
              QString("Unable to load '%1': The file does not exist.\n"
                      "Unable to load '%2': Not a TIFF file.\n"
                      "Unable to load '%3': Ran out of memory.\n"
                      "Unable to load '%4'. Please verify that it is a valid TIFF image.\n")
                  .arg(missing, bad, oom, odd));
    // Files that fail to load do not reach saveImage; the single 0 belongs to good.tif.
    EXPECT_EQ(delegate.saved, (std::vector<VTResult>{0}));
    EXPECT_EQ(delegate.doneCount(), 1); // only the image that reached saveImage counts
    EXPECT_EQ(Batch::read(b.dir.filePath("good.tif")), "4 4 200 0.8"); // written back under its own name
}

// A render that changes no pixel leaves its file as it was (a JPEG saved again would lose quality),
// and still counts as done; written to another file, it is written.
TEST(RenderToDiskTest, ARenderThatChangesNoPixelLeavesItsFileAsItWas) {
    const struct {
        // A file left alone keeps three words, while one written again has four. The second case
        // draws but arrives at the same colour, so what counts is the pixels and not whether a
        // stage ran.
        const char* content;
        bool draws;
        bool elsewhere;
        const char* after;
        bool leftAsItWas;
    } cases[] = {
        {"4 4 10", true, false, "4 4 200 0.8", false},
        {"4 4 200", true, false, "4 4 200", true}, // drawn over with the colour it had
        {"4 4 10", false, false, "4 4 10", true},
        {"4 4 10", false, true, "4 4 10 0.8", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.content << (c.draws ? ", drawn" : ", not drawn")
                                        << (c.elsewhere ? ", to another folder" : ""));
        Batch b;
        // With an empty body the output keeps the input's pixels.
        if (!c.draws)
            b.body = [](RenderStageTask<uchar>&, Image<uchar>&) {};
        const QString path = b.add("picture.jpg", c.content);
        QDir(b.dir.path()).mkdir("out");
        TestDiskDelegate delegate(nullptr, c.elsewhere ? b.dir.filePath("out") : QString(), QString());
        EXPECT_EQ(b.renderer().renderToDisk(&delegate, b.ids), kResultDone);
        EXPECT_EQ(Batch::read(c.elsewhere ? b.dir.filePath("out/picture.jpg") : path), c.after);
        EXPECT_EQ(delegate.leftAsItWas(), c.leftAsItWas);
        EXPECT_TRUE(delegate.reports.empty());
    }
}

TEST(RenderToDiskTest, OnlyUnloadableImagesGiveMinusOne) {
    Batch b;
    b.add("bad.tif", "bad");
    TestDiskDelegate delegate(nullptr, QString(), QString());
    // No image was rendered, so no render supplies a code; the load failure alone has to make the
    // run fail.
    EXPECT_EQ(b.renderer().renderToDisk(&delegate, b.ids), kResultFailed);
    EXPECT_EQ(delegate.reports.size(), 1u);
    EXPECT_TRUE(delegate.saved.empty());
}

TEST(RenderToDiskTest, EmptyListAndRefusedStart) {
    Batch b;
    TestDiskDelegate delegate(nullptr, QString(), QString());
    // An empty batch fails without a report, as there is no file to name.
    EXPECT_EQ(b.renderer().renderToDisk(&delegate, {}), kResultFailed);
    EXPECT_EQ(delegate.imageCount(), 0);
    EXPECT_TRUE(delegate.reports.empty());
}

TEST(RenderToDiskTest, AbortOnTheSecondImageStopsTheRun) {
    Batch b;
    b.add("a.tif", "6 6 1");
    const QString second = b.add("b.tif", "6 6 1");
    b.add("c.tif", "6 6 1");
    RecordingDelegate progress;
    TestDiskDelegate delegate(&progress, QString(), QString());
    // Turns true when the second image begins, so the first one renders to its end.
    progress.abortWhen = [&](int) { return delegate.begun.size() == 2; };
    b.body = [](RenderStageTask<uchar>& task, Image<uchar>& out) {
        QElapsedTimer clock;
        clock.start();
        // Keeps the render going long enough for the abort to be noticed: checkAbort then leaves
        // the loop by an exception. The first image goes through the same 200 ms without being
        // stopped.
        while (clock.elapsed() < 200) {
            task.context->checkAbort();
            QThread::msleep(1);
        }
        out.fillRect(200, out.bounds());
    };
    EXPECT_EQ(b.renderer().renderToDisk(&delegate, b.ids), kResultAborted);
    EXPECT_EQ(delegate.begun, (std::vector<int>{0, 1}));
    // saveImage is called for the aborted image too, with code 1, and must write nothing. The
    // third image is not even begun.
    EXPECT_EQ(delegate.saved, (std::vector<VTResult>{0, 1}));
    EXPECT_EQ(Batch::read(second), "6 6 1"); // nothing saved for it
    EXPECT_TRUE(delegate.reports.empty());   // an abort is no failure to report
}

TEST(RenderToDiskTest, FailedRendersAndSavesAreReportedAndFailTheRun) {
    Batch b;
    const QString first = b.add("a.tif", "6 6 1");
    b.add("b.tif", "6 6 1");
    QDir(b.dir.path()).mkdir("locked");
    b.body = [](RenderStageTask<uchar>& task, Image<uchar>& out) {
        // Parameter 1 marks the image that is to fail; just the first id gets settings that
        // contain it. The tag 7 comes from Batch::add and shows that the host's tag reaches the
        // context.
        if (task.context->imageTag == 7 && task.context->parameters->contains(1))
            throw RenderException();
        out.fillRect(200, out.bounds());
    };
    ParameterMap failing = newParameterMap();
    failing.insert(1, true);
    b.host.settings[b.ids[0]] = failing;
    TestDiskDelegate delegate(nullptr, QString(), QString());
    EXPECT_EQ(b.renderer().renderToDisk(&delegate, b.ids), kResultFailed); // not the last image's 0
    ASSERT_EQ(delegate.reports.size(), 1u);
    EXPECT_EQ(delegate.reports[0], QString("Unable to render '%1'.\n").arg(first));

    TestDiskDelegate locked(nullptr, b.dir.filePath("locked"), QString());
    // Without the marker both images render, so the failures of the second run come from saving
    // alone.
    b.host.settings.clear();
    // The first run has already painted b.tif with 200, so this render changes no pixel in it. The
    // save is tried all the same, because it goes to another folder.
    EXPECT_EQ(b.renderer().renderToDisk(&locked, b.ids), kResultFailed);
    ASSERT_EQ(locked.reports.size(), 1u);
    EXPECT_EQ(locked.reports[0],
              QString("Unable to save '%1': Permission denied.\nUnable to save '%2': Permission "
                      "denied.\n")
                  .arg(first, b.host.names[b.ids[1]]));
}

TEST(RenderToDiskTest, SizeLimitOnlyShrinks) {
    struct Case {
        int limit;
        const char* expected;
    } cases[] = {{80, "80 60 200 0.8"}, {5000, "400 300 200 0.8"}, {0, "400 300 200 0.8"}};
    // A limit of 80 applies to the longer side: 400 × 300 becomes 80 × 60. 5000 is above both
    // sides and must not enlarge the picture.
    for (const Case& c : cases) {
        Batch b;
        const QString path = b.add("big.tif", "400 300 9");
        TestDiskDelegate delegate(nullptr, QString(), QString());
        delegate.limit = c.limit;
        EXPECT_EQ(b.renderer().renderToDisk(&delegate, b.ids), kResultDone);
        EXPECT_EQ(Batch::read(path), c.expected);
    }
}

TEST(RenderToDiskTest, QualityComesFromThePreference) {
    Batch b;
    const QString path = b.add("q.jpg", "4 4 1");
    QSettings().setValue("JPEG Compression Level", 35);
    TestDiskDelegate delegate(nullptr, QString(), QString());
    EXPECT_EQ(b.renderer().renderToDisk(&delegate, b.ids), kResultDone);
    // The preference is removed before the file is checked, so the other tests go on finding the
    // default quality. The stored 35 is a percentage and reaches the writer as 0.35.
    QSettings().remove("JPEG Compression Level");
    EXPECT_EQ(Batch::read(path), "4 4 200 0.35");
}

TEST(RenderDelegateTest, OutputFileNames) {
    // Working out a name needs no reader, so none is given.
    RenderAndSaveToDiskDelegate named(nullptr, "/out", "_x", nullptr);
    EXPECT_EQ(named.outputFileName("/in/photo.old.tif"), "/out/photo_x.old.tif");
    RenderAndSaveToDiskDelegate same(nullptr, QString(), QString(), nullptr);
    EXPECT_EQ(same.outputFileName("/in/photo.old.tif"), "/in/photo.old.tif");
    EXPECT_EQ(same.outputFileName("/in/noext"), "/in/noext");
    // The path is cleaned as well: "sub/.." cancels out, even for folders that do not exist.
    EXPECT_EQ(same.outputFileName("/in/sub/../pic.tif"), "/in/pic.tif");
}

TEST(RenderToHostTest, RendersThroughTheHostAndOnlyCounts) {
    FakeHostAdapter host;
    host.depth = 1;
    host.imageBounds = host.wholeBounds = host.maskRect = Rect(0, 0, 16, 8);
    host.names[3] = "document";
    const auto input = makeNoiseBuffer<uchar>(host.imageBounds, 3, 1);
    // The host is asked for a rectangle at a time; copyRectFrom takes the part of the input that
    // belongs to it.
    host.onReadInput = [&](VTImageBuffer& d, const IntSize&) {
        d.copyRectFrom(d.bounds, *input);
        return kResultDone;
    };
    int written = 0;
    host.onWriteOutput = [&](const VTImageBuffer& tile) {
        // Adds up the areas of the tiles. A total of 128 for the 16 × 8 picture means no tile was
        // left out or sent twice.
        written += tile.width() * tile.height();
        return kResultDone;
    };
    RecordingDelegate wrapped;
    RemoteRenderDelegate delegate(&wrapped, QString(), QString());
    Renderer renderer(&host, [] { return std::make_shared<TestFilter>(); });
    EXPECT_EQ(renderer.renderToHost(&delegate, {3}), kResultDone);
    EXPECT_EQ(written, 16 * 8);
    EXPECT_EQ(delegate.doneCount(), 1);
    EXPECT_DOUBLE_EQ(wrapped.overall.back(), 1.0);
}

// The delegate's own report goes through the installed hook, once per run with failures; without
// a hook a failed run still ends.
TEST(RenderErrorReportTest, TheDefaultReportGoesToTheHook) {
    std::vector<QString> hooked;
    setRenderErrorReportHook([&](const QString& errors) { hooked.push_back(errors); });
    auto run = [](const QString& content, VTResult expected) {
        Batch b;
        const QString path = b.add("image.tif", content);
        // The plain delegate is used on purpose, since TestDiskDelegate overrides showErrorReport
        // and the hook would not be reached.
        RenderAndSaveToDiskDelegate delegate(nullptr, QString(), QString(), std::make_shared<FakeImageIO>());
        EXPECT_EQ(b.renderer().renderToDisk(&delegate, b.ids), expected);
        // The batch and its folder are gone after the return; the path is just needed as text for
        // the expected message.
        return path;
    };
    run("4 4 1", kResultDone);
    EXPECT_TRUE(hooked.empty());
    const QString bad = run("bad", kResultFailed);
    EXPECT_EQ(hooked, (std::vector<QString>{QString("Unable to load '%1': Not a TIFF file.\n").arg(bad)}));

    // With the hook removed, a failed run and a direct call must both return, and the count below
    // stays at the one report from before.
    setRenderErrorReportHook(nullptr);
    run("bad", kResultFailed);
    showRenderErrorReport("Unable to load 'x'.\n");
    EXPECT_EQ(hooked.size(), 1u);
}

TEST(RenderToDiskTest, CancelDuringAReadEndsTheRunWithoutAnErrorOrAWrite) {
    Batch b;
    const QString slow = b.add("huge.jpg", "slow");
    b.add("next.jpg", "8 8 10");
    RecordingDelegate progress;
    // The reader polls up to 100000 times, so the fiftieth earlier call is reached well within the
    // first file.
    progress.abortWhen = [](int call) { return call >= 50; }; // Cancel pressed while the first file decodes
    TestDiskDelegate delegate(&progress, QString(), QString());
    // The cancel comes before any render, so the result is the one for a run that rendered
    // nothing, not kResultAborted.
    EXPECT_EQ(b.renderer().renderToDisk(&delegate, b.ids), kResultFailed); // nothing rendered
    EXPECT_EQ(delegate.begun, (std::vector<int>{0}));
    EXPECT_TRUE(delegate.saved.empty());
    // The message is evaluated just when the check fails, so front() is not called on an empty
    // list.
    EXPECT_TRUE(delegate.reports.empty()) << delegate.reports.front().toStdString();
    EXPECT_EQ(Batch::read(slow), "slow");
    EXPECT_EQ(Batch::read(b.dir.filePath("next.jpg")), "8 8 10");
}

TEST(RenderToDiskTest, OverlappedReadsAndWritesGiveTheFilesAndOutcomesOfARunInTurn) {
    struct Outcome {
        VTResult result;
        QStringList reports; // with the batch's folder as <dir>
        QStringList told;
        QStringList files;
    };
    const auto run = [](bool overlap) {
        Batch b;
        QDir(b.dir.path()).mkdir("locked");
        // a.tif twice: the second read must see the first render's file.
        const QStringList names = {"a.tif",    "a.tif",   "bad.tif", "locked/c.jpg",
                                   "same.tif", "oom.tif", "f.jpg"};
        const QStringList contents = {"6 6 1", "6 6 1", "bad", "7 5 2", "4 4 200", "oom", "9 3 4"};
        for (int i = 0; i < names.size(); ++i)
            b.add(names[i], contents[i]);
        TestDiskDelegate delegate(nullptr, QString(), QString(), overlap);
        // Braced initialisers are evaluated from left to right, so told is copied after the run
        // has filled it.
        Outcome o{b.renderer().renderToDisk(&delegate, b.ids), {}, delegate.told, {}};
        for (const QString& report : delegate.reports)
            o.reports << QString(report).replace(b.dir.path(), "<dir>");
        // Each run has a temporary folder of its own, so its path is replaced before the two
        // outcomes are compared.
        o.told.replaceInStrings(b.dir.path(), "<dir>");
        for (const QString& name : names)
            o.files << Batch::read(b.dir.filePath(name));
        return o;
    };
    const Outcome inTurn = run(false);
    EXPECT_EQ(inTurn.result, kResultFailed);
    // Indexes 2 and 5 are missing because those files did not load. The second a.tif reads the 200
    // that the first one wrote, changes nothing and is marked as left. c.jpg has the render code 0
    // with a failure text, as it rendered well and failed in saving.
    EXPECT_EQ(inTurn.told, (QStringList{"0 a.tif 0 0 ", "1 a.tif 0 1 ",
                                        "3 c.jpg 0 0 Unable to save '<dir>/locked/c.jpg': Permission denied.",
                                        "4 same.tif 0 1 ", "6 f.jpg 0 0 "}));
    EXPECT_EQ(inTurn.files,
              (QStringList{"6 6 200 0.8", "6 6 200 0.8", "bad", "7 5 2", "4 4 200", "oom", "9 3 200 0.8"}));
    ASSERT_EQ(inTurn.reports.size(), 1);
    for (const char* line : {"Unable to load '<dir>/bad.tif'", "Unable to save '<dir>/locked/c.jpg'",
                             "Unable to load '<dir>/oom.tif'"})
        EXPECT_TRUE(inTurn.reports[0].contains(line)) << line;

    // The order of the told files must match too, although the worker may finish them while later
    // images render.
    const Outcome overlapped = run(true);
    EXPECT_EQ(overlapped.result, inTurn.result);
    EXPECT_EQ(overlapped.told, inTurn.told);
    EXPECT_EQ(overlapped.reports, inTurn.reports);
    EXPECT_EQ(overlapped.files, inTurn.files);
}

TEST(RenderToDiskTest, AFileIsWrittenWhileTheNextRendersAndToldOfAsSoonAsItIsDone) {
    Batch b;
    const QString first = b.add("a.tif", "6 6 1");
    b.add("b.tif", "8 8 1");
    std::atomic<bool> secondRenders{false};
    std::atomic<bool> sawIt{false};
    TestDiskDelegate delegate(nullptr, QString(), QString(), true);
    // The second render lasts until the first file has been told of, or as long as it may.
    b.body = [&](RenderStageTask<uchar>& task, Image<uchar>& out) {
        // The images differ in width, 6 and 8, so the body can tell which file it is painting.
        if (task.context->imageBounds.width() == 8) {
            secondRenders = true;
            waitAtMost3s([&] { return delegate.toldCount != 0; });
        }
        out.fillRect(200, out.bounds());
    };
    // The first write waits for the second render, as long as it may: in turn it never comes.
    FakeImageIO::beforeWrite = [&](const VTImageBuffer& image) {
        if (image.width() != 6)
            return;
        // This write waits for the second render to start, and that render waits for this file to
        // be told of. The two waits resolve only if writing and rendering overlap; otherwise each
        // runs out after three seconds and the checks below fail.
        waitAtMost3s([&] { return secondRenders.load(); });
        sawIt = secondRenders.load();
    };
    EXPECT_EQ(b.renderer().renderToDisk(&delegate, b.ids), kResultDone);
    // The hook is static and refers to locals of this test, so it must not stay behind.
    FakeImageIO::beforeWrite = nullptr;
    EXPECT_TRUE(sawIt);
    // No file had been told of at the first save and one at the second, so the news did not wait
    // for the end of the batch.
    EXPECT_EQ(delegate.toldAtSave, (std::vector<int>{0, 1}));
    EXPECT_EQ(Batch::read(first), "6 6 200 0.8");
    EXPECT_EQ(delegate.told, (QStringList{"0 a.tif 0 0 ", "1 b.tif 0 0 "}));
}

TEST(RenderToDiskTest, CancelWhileTheLastFileIsWrittenLetsThatWriteComplete) {
    Batch b;
    const QString first = b.add("a.tif", "6 6 1");
    const QString second = b.add("b.tif", "8 8 1");
    const QString third = b.add("c.tif", "6 6 1");
    RecordingDelegate progress;
    std::atomic<bool> cancelled{false};
    progress.abortWhen = [&](int) { return cancelled.load(); };
    // The second render is cancelled while the first file is still being written.
    b.body = [&](RenderStageTask<uchar>& task, Image<uchar>& out) {
        if (task.context->imageBounds.width() == 8) {
            cancelled = true;
            QElapsedTimer clock;
            clock.start();
            // The loop normally ends by the exception from checkAbort; the time limit serves a run
            // in which the cancel is not passed on.
            while (clock.elapsed() < 3000) {
                task.context->checkAbort();
                QThread::msleep(1);
            }
        }
        out.fillRect(200, out.bounds());
    };
    FakeImageIO::beforeWrite = [&](const VTImageBuffer& image) {
        if (image.width() != 6)
            return;
        waitAtMost3s([&] { return cancelled.load(); });
        // Holds the write a little longer, so that the cancelled render can end while the first
        // file is still unwritten.
        QThread::msleep(50);
    };
    TestDiskDelegate delegate(&progress, QString(), QString(), true);
    EXPECT_EQ(b.renderer().renderToDisk(&delegate, b.ids), kResultAborted);
    FakeImageIO::beforeWrite = nullptr;
    EXPECT_EQ(Batch::read(first), "6 6 200 0.8");
    EXPECT_EQ(Batch::read(second), "8 8 1");
    EXPECT_EQ(Batch::read(third), "6 6 1");
    // The first file is told of as a success despite the cancel, the second with the abort code 1,
    // and the third not at all because it never began.
    EXPECT_EQ(delegate.told, (QStringList{"0 a.tif 0 0 ", "1 b.tif 1 0 "}));
    EXPECT_TRUE(delegate.reports.empty());
}

} // namespace
} // namespace lustrane::test
