/*
 * Tests finalRender() from request to output buffer: pixels, result codes, masks, aborts, progress
 * and running on a single pool thread. Pixel tests compare the output with a formula computed over
 * the whole image, while the others install one stage with a body written in the test and look at
 * what it saw or wrote. RenderSetup builds the small 8-bit requests for these. The one-core
 * fixture changes the process-wide thread pool, so it restores the old limit after each test.
 */
#include "render/final/FinalRender.h"
#include "FakeHostAdapter.h"
#include "RenderTestSupport.h"
#include "TestFilter.h"
#include "render/FinalRenderingAbort.h"
#include "render/RenderTuning.h"
#include "tests/support/BufferTestSupport.h"

#include "platform/CoreCount.h"
#include "render/ImageResize.h"
#include <QElapsedTimer>
#include <QFuture>
#include <QThreadPool>
#include <QtConcurrent>

#include <gtest/gtest.h>

#include <atomic>

#include <algorithm>
#include <new>

namespace lustrane::test {
namespace {

// The oracle: the seeded stage's formula evaluated over the whole image at once.
template <class T>
void expectSeededOutput(const VTImageBuffer& input, const VTImageBuffer& output, int seed) {
    // The same seed gives the oracle the table it needs to repeat the stage's result.
    const std::vector<int> table = seededTable(seed);
    const Rect b = input.bounds;
    const int w = b.width(), h = b.height(), channels = input.channels;
    // Stops a broken render from flooding the log. The limit is tested per pixel and not per
    // channel, so a three-channel image can report up to 7: 4 before the last pixel and 3 in it.
    int mismatches = 0;
    for (int y = 0; y < h && mismatches < 5; ++y)
        for (int x = 0; x < w && mismatches < 5; ++x)
            for (int c = 0; c < channels; ++c) {
                // Neighbours are taken in the order above, below, left, right, and clamped at the
                // image edge. In an image 1200 high, row 0 uses itself as the row above and row
                // 1199 uses itself as the row below. Tile edges get no such treatment, so a stage
                // that clamps at its tile shows up as a mismatch.
                const T expected = seededPixel<T>(table, sampleAt<T>(input, x, std::max(y - 1, 0), c),
                                                  sampleAt<T>(input, x, std::min(y + 1, h - 1), c),
                                                  sampleAt<T>(input, std::max(x - 1, 0), y, c),
                                                  sampleAt<T>(input, std::min(x + 1, w - 1), y, c), x, y, c);
                const T actual = sampleAt<T>(output, x, y, c);
                if (actual != expected) {
                    // The cast makes 8-bit samples print as numbers and not as characters.
                    ADD_FAILURE() << "pixel (" << x << ", " << y << ") channel " << c << ": " << int(actual)
                                  << " instead of " << int(expected);
                    ++mismatches;
                }
            }
}

// Carries no state; it exists so that the test below is instantiated once for each type in
// SampleTypes.
template <class T> class FinalRenderPipelineTest : public ::testing::Test {};
TYPED_TEST_SUITE(FinalRenderPipelineTest, SampleTypes);

// Threads and tile sizes must not change a pixel: the stage reads one pixel
// around its tile, so a missing margin or a misplaced part shows.
TYPED_TEST(FinalRenderPipelineTest, SameOutputForOneAndAllThreadsAndTwoTileSizes) {
    using T = TypeParam;
    // Large enough that tiles of side 700 cannot cover it in one piece, so the last case has inner
    // tile borders to get wrong.
    const Rect bounds(0, 0, 2500, 1200);
    const auto input = makeNoiseBuffer<T>(bounds, 3, 11);
    const int seed = 4711;
    ParameterMap parameters = newParameterMap();
    parameters.insert(kSeedKey, seed);

    struct Case {
        bool multithreaded;
        int tileSide;
    } cases[] = {{true, 0}, {false, 0}, {true, 700}};
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << "multithreaded " << c.multithreaded << " tile " << c.tileSide);
        // A new filter for each case starts buildCount afresh, so the check for 1 below means one
        // build for the whole render, not one for each tile.
        auto filter = std::make_shared<TestFilter>();
        filter->pipeline<T>().tileSide = c.tileSide;
        const auto output = makeFilledBuffer<T>(bounds, 3, 0);
        const RenderRequest request = makeBufferRequest(filter, input, output, c.multithreaded, parameters);
        ASSERT_EQ(finalRender(request), kResultDone);
        EXPECT_EQ(filter->pipeline<T>().buildCount, 1);
        // The seed was put only into the request, so finding it in the filter shows that a
        // finished render hands its parameters over.
        EXPECT_EQ(filter->ownParameters().value(kSeedKey).toInt(), seed);
        expectSeededOutput<T>(*input, *output, seed);
    }
}

// Holds what a small render needs: a filter, noise input, a marked output and parameters. Tests
// change the members first and then call request(), which reads them at that moment.
struct RenderSetup {
    std::shared_ptr<TestFilter> filter = std::make_shared<TestFilter>();
    BufferPtr input;
    BufferPtr output;
    ParameterMap parameters = newParameterMap();

    // The output starts at 7 in each sample. Later tests read that value as proof that nothing was
    // written there, so stage bodies use other values such as 1 or 200.
    explicit RenderSetup(const Rect& bounds = Rect(0, 0, 64, 32)) {
        input = makeNoiseBuffer<uchar>(bounds, 3, 3);
        output = makeFilledBuffer<uchar>(bounds, 3, 7);
    }
    // One stage running body; returns it for inspection.
    std::shared_ptr<FunctionStage<uchar>> useStage(typename FunctionStage<uchar>::Body body) {
        // The stage receives a plain pointer to the filter's pipeline while the builder keeps the
        // stage alive through a shared pointer, so the two do not own each other. Each build
        // installs this same stage object, and its records therefore grow over several renders.
        auto stage = std::make_shared<FunctionStage<uchar>>(&filter->pipeline8, std::move(body));
        filter->pipeline8.builder = [stage](TestPipeline<uchar>& p, const ParameterMap&) {
            p.setStages({stage});
        };
        return stage;
    }
    // Swapping input or output in the setup affects requests made afterwards.
    RenderRequest request(bool multithreaded = true, ProgressAbortDelegate* delegate = nullptr) {
        return makeBufferRequest(filter, input, output, multithreaded, parameters, delegate);
    }
};

// Fills just the area that this image covers, so the pixels show which tiles were rendered.
void fillPart(Image<uchar>& out, uchar value) {
    out.fillRect(value, out.bounds());
}

TEST(FinalRenderTest, TaskCountFollowsTheMultithreadedFlag) {
    RenderSetup s;
    auto stage = s.useStage([](RenderStageTask<uchar>&, Image<uchar>& out) { fillPart(out, 1); });
    // The single-threaded render comes first, so entry 0 of the records belongs to it. Later
    // checks use back() because the same stage keeps adding entries.
    ASSERT_EQ(finalRender(s.request(false)), kResultDone);
    ASSERT_EQ(stage->counts.size(), 1u);
    EXPECT_EQ(stage->counts[0], 1);
    EXPECT_EQ(stage->taskCounts[0], 1);

    ASSERT_EQ(finalRender(s.request(true)), kResultDone);
    EXPECT_EQ(stage->counts.back(), platform::usableCoreCount());

    // A thread count set for the process replaces the machine's, but never makes a
    // single-threaded render run on several.
    {
        // The setting of 5 threads lasts until the closing brace. The render after the block
        // checks that the machine's own count is back.
        const RenderTuningScope threads(0, 5);
        ASSERT_EQ(finalRender(s.request(true)), kResultDone);
        EXPECT_EQ(stage->counts.back(), 5);
        ASSERT_EQ(finalRender(s.request(false)), kResultDone);
        EXPECT_EQ(stage->counts.back(), 1);
    }
    ASSERT_EQ(finalRender(s.request(true)), kResultDone);
    EXPECT_EQ(stage->counts.back(), platform::usableCoreCount());
}

TEST(FinalRenderTest, StageWithoutInputRectGetsNoInputAndOneWithGetsTheTilePixels) {
    RenderSetup s;
    // The body writes nothing; its only work is to check that no input was provided.
    const std::shared_ptr<FunctionStage<uchar>> stage = s.useStage(
        [](RenderStageTask<uchar>& task, Image<uchar>&) { EXPECT_EQ(task.context->input, nullptr); });
    ASSERT_EQ(finalRender(s.request()), kResultDone);
    // at() throws when no task was recorded, so a render that skipped the stage cannot pass
    // unnoticed.
    EXPECT_FALSE(stage->inputSeen.at(0));
    // With input the tile starts from the input pixels.
    auto second = s.useStage(
        [](RenderStageTask<uchar>& task, Image<uchar>&) { EXPECT_NE(task.context->input, nullptr); });
    // This body does not write either. The output can equal the input only if the tile was filled
    // from the input before the stage ran.
    second->wantsInput = true;
    ASSERT_EQ(finalRender(s.request()), kResultDone);
    for (int y = 0; y < 32; ++y)
        for (int x = 0; x < 64; ++x)
            ASSERT_EQ(sampleAt<uchar>(*s.output, x, y, 0), sampleAt<uchar>(*s.input, x, y, 0));
}

TEST(FinalRenderTest, TilePixelsOutsideWhatTheStageOverwritesStillStartFromTheInput) {
    // The rectangles are one inside the image, one larger than it, one single row and one that
    // hangs over the corner. The image is 64 by 32, so the last one, starting at 63, 31, covers
    // exactly one pixel.
    const Rect cases[] = {Rect(16, 8, 48, 24), Rect(-10, -10, 100, 100), Rect(0, 0, 64, 1),
                          Rect(63, 31, 90, 90)};
    for (const Rect& overwritten : cases) {
        SCOPED_TRACE(overwritten.left);
        RenderSetup s;
        auto stage = s.useStage(
            [overwritten](RenderStageTask<uchar>&, Image<uchar>& out) { out.fillRect(200, overwritten); });
        stage->wantsInput = true;
        // Tells the render which area the body fills, so the two rectangles must agree. Pixels
        // outside it still have to hold the input.
        stage->overwritten = overwritten;
        ASSERT_EQ(finalRender(s.request()), kResultDone);
        for (int y = 0; y < 32; ++y)
            for (int x = 0; x < 64; ++x)
                for (int c = 0; c < 3; ++c) {
                    // Right and bottom are exclusive: for Rect(16, 8, 48, 24), column 47 is
                    // written and column 48 is not.
                    const bool written = x >= overwritten.left && x < overwritten.right &&
                                         y >= overwritten.top && y < overwritten.bottom;
                    ASSERT_EQ(sampleAt<uchar>(*s.output, x, y, c),
                              written ? 200 : sampleAt<uchar>(*s.input, x, y, c))
                        << x << ", " << y;
                }
    }
}

TEST(FinalRenderTest, EmptyOutputRectRendersNothingAndStillTakesTheParameters) {
    RenderSetup s;
    s.parameters.insert(kSeedKey, 99);
    // Forces an empty area whatever the request asks for.
    s.filter->outputRectHook = [](const Rect&) { return Rect(); };
    auto stage = s.useStage([](RenderStageTask<uchar>&, Image<uchar>& out) { fillPart(out, 1); });
    // Having nothing to render counts as success, so the parameters are taken over although no
    // stage ran, in contrast to the failing render further down.
    ASSERT_EQ(finalRender(s.request()), kResultDone);
    EXPECT_TRUE(stage->counts.empty());
    EXPECT_EQ(sampleAt<uchar>(*s.output, 0, 0, 0), 7);
    EXPECT_EQ(s.filter->ownParameters().value(kSeedKey).toInt(), 99);
}

// An effect that builds no stages has nothing to write: its output buffer must
// not come back as a result (it would overwrite the user's file with garbage).
TEST(FinalRenderTest, PipelineWithoutStagesFailsAndLeavesTheOutputAlone) {
    RenderSetup s;
    s.filter->pipeline8.builder = [](TestPipeline<uchar>& p, const ParameterMap&) { p.setStages({}); };
    EXPECT_EQ(finalRender(s.request()), kResultFailed);
    EXPECT_EQ(sampleAt<uchar>(*s.output, 0, 0, 0), 7);
    // Checks the last pixel and channel as well as the first, so a partly written output would be
    // noticed.
    EXPECT_EQ(sampleAt<uchar>(*s.output, 63, 31, 2), 7);
}

TEST(FinalRenderTest, FailingSecondTileKeepsTheFirstAndReturnsTheFailure) {
    RenderSetup s;
    s.parameters.insert(kSeedKey, 5);
    s.filter->pipeline8.tileSide = 32; // two tiles side by side
    s.useStage([](RenderStageTask<uchar>& task, Image<uchar>& out) {
        // The tile index counts from 0, so the left tile, columns 0 to 31, is finished before this
        // throws for columns 32 to 63.
        if (task.context->tileIndex == 1)
            throw RenderException();
        fillPart(out, 200);
    });
    EXPECT_EQ(finalRender(s.request()), kResultFailed);
    // The checks sit on both sides of the border: column 31 has the new value and column 32 still
    // has the 7 from the setup. A failure does not roll back tiles that are already written.
    EXPECT_EQ(sampleAt<uchar>(*s.output, 0, 0, 0), 200);
    EXPECT_EQ(sampleAt<uchar>(*s.output, 31, 31, 2), 200);
    EXPECT_EQ(sampleAt<uchar>(*s.output, 32, 0, 0), 7);
    EXPECT_EQ(sampleAt<uchar>(*s.output, 63, 31, 2), 7);
    EXPECT_FALSE(s.filter->ownParameters().contains(kSeedKey)); // only a finished render updates them
}

TEST(FinalRenderTest, TaskExceptionsBecomeTheirCodes) {
    // The last case throws an int, which no handler for std::exception would catch, so it covers
    // the fallback to kResultFailed.
    struct Case {
        std::function<void()> thrower;
        VTResult expected;
    } cases[] = {
        {[] { throw std::bad_alloc(); }, kResultOutOfMemory},
        {[] { throw RenderAbortException(); }, kResultAborted},
        {[] { throw 42; }, kResultFailed},
    };
    for (const Case& c : cases) {
        RenderSetup s;
        // Capturing the loop variable by reference is fine because finalRender() returns before
        // the next round begins.
        s.useStage([&](RenderStageTask<uchar>&, Image<uchar>&) { c.thrower(); });
        EXPECT_EQ(finalRender(s.request()), c.expected);
    }
}

TEST(FinalRenderTest, OutOfMemoryDuringSetUpIsReturnedNotThrown) {
    RenderSetup s;
    s.useStage([](RenderStageTask<uchar>&, Image<uchar>&) {});
    // Throws while the tile rectangles are being worked out, before a stage body runs. This covers
    // a different path from the exceptions thrown inside tasks above.
    s.filter->pipeline8.tileRectsHook = [](const Rect&) -> RectList { throw std::bad_alloc(); };
    // Starts at kResultDone so that the last check passes only if finalRender() really returned
    // the memory code.
    VTResult result = kResultDone;
    EXPECT_NO_THROW(result = finalRender(s.request()));
    EXPECT_EQ(result, kResultOutOfMemory);
}

TEST(FinalRenderTest, EarlyReturnsBeforeAnyTile) {
    {
        SCOPED_TRACE("32-bit host image");
        RenderSetup s;
        auto stage = s.useStage([](RenderStageTask<uchar>&, Image<uchar>&) {});
        FakeHostAdapter host;
        host.depth = 4;
        // Records whether the host was asked for pixels; the refusal must come before such a read.
        // The callback reports success, so a failure code cannot have come from it.
        bool read = false;
        host.onReadInput = [&](VTImageBuffer&, const IntSize&) {
            read = true;
            return kResultDone;
        };
        RenderRequest request = s.request();
        request.host = &host;
        EXPECT_EQ(finalRender(request), kResultFailed);
        EXPECT_FALSE(read);
        EXPECT_TRUE(stage->counts.empty());
    }
    {
        SCOPED_TRACE("scaled mask without a full-size mask");
        RenderSetup s;
        auto stage = s.useStage([](RenderStageTask<uchar>&, Image<uchar>& out) { fillPart(out, 1); });
        // The last argument supplies just the scaled mask. That is enough for hasMask() to be
        // true, yet the render must refuse it and leave the output at 7.
        const RenderRequest request =
            makeBufferRequest(s.filter, s.input, s.output, true, s.parameters, nullptr,
                              makeFilledBuffer<uchar>(s.input->bounds, 1, 255));
        EXPECT_TRUE(request.hasMask());
        EXPECT_EQ(finalRender(request), kResultFailed);
        EXPECT_TRUE(stage->counts.empty());
        EXPECT_EQ(sampleAt<uchar>(*s.output, 0, 0, 0), 7);
    }
    {
        SCOPED_TRACE("no host and no input buffer");
        RenderSetup s;
        // This request has no host, so removing the buffer takes away the last source of input.
        RenderRequest request = s.request();
        request.inputBuffer.reset();
        EXPECT_EQ(finalRender(request), kResultFailed);
    }
}

TEST(FinalRenderTest, HostCodesForReadsAndWritesComeBackUnchanged) {
    RenderSetup s;
    s.useStage([](RenderStageTask<uchar>&, Image<uchar>& out) { fillPart(out, 1); });
    FakeHostAdapter host;
    host.depth = 1;
    int writes = 0;
    host.onWriteOutput = [&](const VTImageBuffer&) {
        ++writes;
        // A value different from the kResultFailed that an unset read callback returns, so getting
        // 7 back shows that it came from this write.
        return 7;
    };
    RenderRequest request = s.request();
    request.host = &host;
    EXPECT_EQ(finalRender(request), 7);
    // One write for a render of one tile; a failed write is not tried again.
    EXPECT_EQ(writes, 1);
}

TEST(FinalRenderTest, MaskImagesReachTheTasks) {
    RenderSetup s;
    const Rect b = s.input->bounds;
    auto maskBuffer = makeFilledBuffer<uchar>(Rect(0, 0, 32, 32), 1, 255); // covers the left half only
    // Atomic because the body may run on a pool thread while the test owns the counter.
    std::atomic<int> checked{0};
    s.useStage([&](RenderStageTask<uchar>& task, Image<uchar>&) {
        const RenderContext<uchar>& c = *task.context;
        // A failed ASSERT leaves only this lambda, not the test. The counter is then not raised,
        // and the check for 1 at the end still fails.
        ASSERT_NE(c.mask, nullptr);
        ASSERT_NE(c.scaledMask, nullptr);
        EXPECT_EQ(c.mask->valueAt({3, 3}), 255);
        EXPECT_EQ(c.mask->valueAt({40, 3}), 0); // outside the buffer: unselected
        // Column 200 lies outside the 64-pixel image as well as the mask, and must read as
        // unselected too.
        EXPECT_EQ(c.scaledMask->valueAt({200, 3}), 0);
        ++checked;
    });
    RenderRequest request(nullptr, nullptr, s.filter, 1.0, false, s.parameters, false, false,
                          PixelFormat::rgb(), b, b, b, 0, 0, s.input, s.output, nullptr, nullptr);
    request.maskBuffer = maskBuffer;
    request.scaledMaskBuffer = maskBuffer;
    ASSERT_EQ(finalRender(request), kResultDone);
    EXPECT_EQ(checked.load(), 1);
}

// The request's own input and masks are read in place when they cover what a stage asks for; a host that
// hands over the same pixels by copy must give the same output, and the request's buffers stay as they were.
TEST(FinalRenderTest, InputAndMasksReadInPlaceGiveThePixelsOfCopiedOnes) {
    RenderSetup s;
    // 24 divides neither 64 nor 32, so tiles at the right and bottom are cut short and most tiles
    // do not start at the buffer's origin.
    s.filter->pipeline8.tileSide = 24; // offset views into the buffers
    const Rect b = s.input->bounds;
    const auto mask = makeNoiseBuffer<uchar>(b, 1, 9);
    const auto scaled = makeNoiseBuffer<uchar>(b, 1, 10);
    // Made with the same size, channels and seed as the setup's input, so it serves as a copy of
    // the input before the render.
    const auto inputBefore = makeNoiseBuffer<uchar>(b, 3, 3);
    auto stage = s.useStage([](RenderStageTask<uchar>& task, Image<uchar>& out) {
        // Each source gets its own factor, so swapping the two masks or shifting one changes the
        // result. Sums wrap at 256: input 250 in channel 2, mask 10 and scaled mask 20 give 250 +
        // 6 + 50 + 140 = 446, stored as 190.
        const RenderContext<uchar>& c = *task.context;
        for (int y = out.bounds().top; y < out.bounds().bottom; ++y)
            for (int x = out.bounds().left; x < out.bounds().right; ++x)
                for (int k = 0; k < 3; ++k)
                    out.pixelPtr(x, y)[k] =
                        static_cast<uchar>(c.input->pixelPtr(x, y)[k] + 3 * k + c.mask->valueAt({x, y}) * 5 +
                                           c.scaledMask->valueAt({x, y}) * 7);
    });
    stage->wantsInput = true;

    RenderRequest inPlace = s.request(true);
    inPlace.maskBuffer = mask;
    inPlace.scaledMaskBuffer = scaled;
    ASSERT_EQ(finalRender(inPlace), kResultDone);

    FakeHostAdapter host;
    host.depth = 1;
    host.hasMask = true;
    // Delivers the same mask as the request holds, but through a copy into the render's own
    // buffer.
    host.onReadMask = [&](const Rect& r, VTImageBuffer& d) {
        d.copyRectFrom(r, *mask);
        return kResultDone;
    };
    host.onReadInput = [&](VTImageBuffer& d, const IntSize&) {
        d.copyRectFrom(d.bounds, *s.input);
        return kResultDone;
    };
    const auto copied = makeFilledBuffer<uchar>(b, 3, 0);
    // Collects the tiles at their own bounds in a separate buffer, so the two renders can be
    // compared as whole images.
    host.onWriteOutput = [&](const VTImageBuffer& tile) {
        copied->copyRectFrom(tile.bounds, tile);
        return kResultDone;
    };
    // Copies the first request, so the host is the only difference between the two renders.
    RenderRequest throughHost = inPlace;
    throughHost.host = &host;
    ASSERT_EQ(finalRender(throughHost), kResultDone);

    EXPECT_TRUE(sameSamples(*s.output, *copied));
    // Guards the buffers that were read in place: a stage or a tile step that wrote into the input
    // would show here.
    EXPECT_TRUE(sameSamples(*s.input, *inputBefore));
    // Rules out a pass in which the stage had no effect and both outputs were just the input.
    EXPECT_FALSE(sameSamples(*s.output, *s.input));
}

// A request that renders its input buffer in place reads the input as it was before the tile, though
// the stage reads pixels it has already written.
TEST(FinalRenderTest, OutputOverTheInputReadsTheInputAsItWas) {
    RenderSetup s;
    // Each pixel takes its left neighbour plus 1, so reading written pixels would ripple along the
    // row. A row 10, 20, 30 must become 11, 11, 21; if the input were overwritten during the pass
    // it would be 11, 12, 13.
    s.useStage([](RenderStageTask<uchar>& task, Image<uchar>& out) {
         const Image<uchar>& in = *task.context->input;
         for (int y = out.bounds().top; y < out.bounds().bottom; ++y)
             for (int x = out.bounds().left; x < out.bounds().right; ++x)
                 for (int k = 0; k < 3; ++k)
                     out.pixelPtr(x, y)[k] =
                         static_cast<uchar>(in.pixelPtr(std::max(x - 1, in.bounds().left), y)[k] + 1);
     })->wantsInput = true;
    ASSERT_EQ(finalRender(s.request(false)), kResultDone);
    // Keeps the result of the render with separate buffers as the reference before the output is
    // pointed at the input.
    const auto apart = s.output;
    s.output = s.input;
    ASSERT_EQ(finalRender(s.request(false)), kResultDone);
    // After the second render the input buffer holds the output, which is why it is compared here.
    EXPECT_TRUE(sameSamples(*s.input, *apart));
}

TEST(FinalRenderTest, DelegateAbortEndsTheRenderWithOneAtTheNextPoll) {
    RenderSetup s;
    s.useStage([](RenderStageTask<uchar>& task, Image<uchar>& out) {
        QElapsedTimer clock;
        clock.start();
        // Nothing in the loop sets an exit condition, so before the 5 seconds are up it can end
        // only by checkAbort() throwing.
        while (clock.elapsed() < 5000) { // polls until the flag is seen
            task.context->checkAbort();
            QThread::msleep(1);
        }
        fillPart(out, 1);
    });
    RecordingDelegate delegate;
    delegate.abortWhen = [](int) { return true; };
    QElapsedTimer clock;
    clock.start();
    EXPECT_EQ(finalRender(s.request(true, &delegate)), kResultAborted);
    // The limit is below the body's 5 seconds, so a render that merely waited for the loop to run
    // out would fail.
    EXPECT_LT(clock.elapsed(), 4000);
    EXPECT_TRUE(FinalRenderingAbort().isAborted() == false); // a new render starts with the flag clear
    EXPECT_EQ(sampleAt<uchar>(*s.output, 0, 0, 0), 7);
}

// Tiles quicker than the progress tick still stop at the next tile.
TEST(FinalRenderTest, DelegateAbortIsAskedBeforeEveryTile) {
    RenderSetup s;
    // Splits the 64 by 32 image into several tiles, so there is a next tile at which to stop.
    s.filter->pipeline8.tileSide = 16;
    std::atomic<int> tasksRun{0};
    s.useStage([&](RenderStageTask<uchar>&, Image<uchar>& out) {
        fillPart(out, 1);
        ++tasksRun;
    });
    RecordingDelegate delegate;
    // Asks for the abort as soon as one task has finished. The render is single-threaded, so a
    // count of 1 afterwards means that no second tile was started.
    delegate.abortWhen = [&](int) { return tasksRun.load() >= 1; };
    EXPECT_EQ(finalRender(s.request(false, &delegate)), kResultAborted);
    EXPECT_EQ(tasksRun.load(), 1);
}

TEST(FinalRenderTest, ProgressOnlyRisesAndFollowsTheSlowestTask) {
    RenderSetup s(Rect(0, 0, 64, 64));
    s.filter->pipeline8.tileSide = 32; // four tiles
    s.useStage([](RenderStageTask<uchar>& task, Image<uchar>& out) {
        // The cast relies on the tasks of a FunctionStage being its own Task type, which is where
        // progress() is found.
        auto& t = static_cast<FunctionStage<uchar>::Task&>(task);
        // Six steps of at least 12 ms keep each task busy for about 72 ms or more, so the delegate
        // gets several reports over the four tiles.
        for (int step = 1; step <= 6; ++step) {
            QThread::msleep(12);
            t.progress(step / 6.0);
        }
        fillPart(out, 1);
    });
    RecordingDelegate delegate;
    ASSERT_EQ(finalRender(s.request(true, &delegate)), kResultDone);
    ASSERT_GE(delegate.progress.size(), 3u);
    // Sorted order allows equal neighbours, so a repeated value is accepted but a step backwards
    // is not, including at the change from one tile to the next.
    EXPECT_TRUE(std::is_sorted(delegate.progress.begin(), delegate.progress.end()));
    EXPECT_GT(delegate.progress.back(), 0.0);
    EXPECT_LE(delegate.progress.back(), 1.0);
    EXPECT_GT(delegate.abortCalls, 0);
}

// The pool of a process allowed one core: one thread. Renders and resizes asked for on that
// thread, as the window's strip asks for its thumbnails, or beside it, must end with the pixels
// of a render on every core: a wait for pool work would wait for the thread that waits.
class FinalRenderOnOneCore : public ::testing::Test {
protected:
    void SetUp() override {
        QThreadPool* pool = QThreadPool::globalInstance();
        // Lets work left over from earlier tests finish before the limit is lowered, so the single
        // thread is free when the test starts. The old limit is kept for TearDown().
        pool->waitForDone();
        m_threads = pool->maxThreadCount();
        pool->setMaxThreadCount(1);
    }
    void TearDown() override { QThreadPool::globalInstance()->setMaxThreadCount(m_threads); }

    // Runs fn on the pool's thread; false when it has not ended within 20 s (the render froze).
    static bool onPoolThread(const std::function<void()>& fn) {
        // Uses the global pool, the one that SetUp() has cut to a single thread.
        const QFuture<void> done = QtConcurrent::run(fn);
        QElapsedTimer clock;
        clock.start();
        // Polls with a time limit because waitForFinished() has none and may run a function that
        // has not started on the waiting thread, which would defeat the purpose. On a false return
        // fn may still be running.
        while (!done.isFinished() && clock.elapsed() < 20000)
            QThread::msleep(2);
        return done.isFinished();
    }

private:
    int m_threads = 1;
};

TEST_F(FinalRenderOnOneCore, ARenderOnThePoolsOnlyThreadGivesThePixelsOfEveryCore) {
    const Rect bounds(0, 0, 600, 400);
    const auto input = makeNoiseBuffer<ushort>(bounds, 3, 5);
    ParameterMap parameters = newParameterMap();
    parameters.insert(kSeedKey, 99);
    // Runs once with the tile side left at 0 and once with 150, which splits the 600 by 400 image
    // so that a wait between tiles is covered too.
    for (const int tileSide : {0, 150}) {
        SCOPED_TRACE(::testing::Message() << "tile " << tileSide);
        auto filter = std::make_shared<TestFilter>();
        filter->pipeline<ushort>().tileSide = tileSide;
        const auto output = makeFilledBuffer<ushort>(bounds, 3, 0);
        // Asks for a multithreaded render although the pool's one thread will be busy running it,
        // which is the situation under test.
        const RenderRequest request = makeBufferRequest(filter, input, output, true, parameters);
        // Starts as a failure so that success must come from the render itself. It is read only
        // after the pool function has ended.
        VTResult result = kResultFailed;
        ASSERT_TRUE(onPoolThread([&] { result = finalRender(request); }));
        ASSERT_EQ(result, kResultDone);
        expectSeededOutput<ushort>(*input, *output, 99);
    }
}

// The thread that runs the tasks itself still ticks: progress reaches the delegate and its
// abort ends a task that only polls, long before the task would end by itself.
TEST_F(FinalRenderOnOneCore, TheDelegateHearsProgressAndEndsALongTask) {
    RenderSetup s(Rect(0, 0, 64, 64));
    s.useStage([](RenderStageTask<uchar>& task, Image<uchar>& out) {
        auto& t = static_cast<FunctionStage<uchar>::Task&>(task);
        QElapsedTimer clock;
        clock.start();
        while (clock.elapsed() < 5000) {
            task.context->checkAbort();
            // The cap is needed because the clock can pass 5000 ms between the loop test and this
            // line, which would give a value above 1.
            t.progress(std::min(1.0, clock.elapsed() / 5000.0));
            QThread::msleep(1);
        }
        fillPart(out, 1);
    });
    RecordingDelegate delegate;
    // Holds the abort back until call reaches 3, which leaves room for the two progress reports
    // required below.
    delegate.abortWhen = [](int call) { return call >= 3; };
    QElapsedTimer clock;
    clock.start();
    VTResult result = kResultDone;
    ASSERT_TRUE(onPoolThread([&] { result = finalRender(s.request(true, &delegate)); }));
    EXPECT_EQ(result, kResultAborted);
    // Ending before 4 seconds shows that the abort cut the 5-second body short.
    EXPECT_LT(clock.elapsed(), 4000);
    EXPECT_GE(delegate.progress.size(), 2u);
    EXPECT_EQ(sampleAt<uchar>(*s.output, 0, 0, 0), 7);
}

// The window renders on its own thread while the pool's only thread renders a thumbnail and a
// resize is asked for there: all end, each with its own pixels.
TEST_F(FinalRenderOnOneCore, AWindowRenderBesideAThumbnailRenderAndAResize) {
    const Rect bounds(0, 0, 300, 200);
    const auto input = makeNoiseBuffer<uchar>(bounds, 3, 8);
    ParameterMap parameters = newParameterMap();
    parameters.insert(kSeedKey, 31);
    // The two renders overlap in time and each takes parameters into its filter, so each gets a
    // filter of its own. They can share the input because it is only read.
    auto stripFilter = std::make_shared<TestFilter>();
    auto windowFilter = std::make_shared<TestFilter>();
    const auto stripOutput = makeFilledBuffer<uchar>(bounds, 3, 0);
    const auto windowOutput = makeFilledBuffer<uchar>(bounds, 3, 0);
    const Rect small(0, 0, 77, 51);
    // Both buffers receive the same resize, one on the pool's thread and one on the test's, so
    // their contents can be compared directly.
    VTImageBuffer pooled(small, 1, 3), here(small, 1, 3);
    const PixelFormat format = PixelFormat::make(PixelFormat::kModeRGB, 3, false);

    VTResult strip = kResultFailed, pooledResize = kResultFailed;
    // The render and the resize run one after the other in one function, so both are asked for on
    // the pool's only thread.
    const QFuture<void> thumbnail = QtConcurrent::run([&] {
        strip = finalRender(makeBufferRequest(stripFilter, input, stripOutput, true, parameters));
        pooledResize = resizeImage(pooled, *input, 1, format, bounds, small, 1, 4);
    });
    // Runs on the test's thread while the pool may be busy with the thumbnail, so it must finish
    // without counting on a free pool thread.
    EXPECT_EQ(finalRender(makeBufferRequest(windowFilter, input, windowOutput, true, parameters)),
              kResultDone);
    EXPECT_EQ(resizeImage(here, *input, 1, format, bounds, small, 1, 4), kResultDone);
    QElapsedTimer clock;
    clock.start();
    while (!thumbnail.isFinished() && clock.elapsed() < 20000)
        QThread::msleep(2);
    // Has to come before the checks below: the results and buffers are plain variables written by
    // the pool's thread and may be read only once it has finished.
    ASSERT_TRUE(thumbnail.isFinished());
    EXPECT_EQ(strip, kResultDone);
    EXPECT_EQ(pooledResize, kResultDone);
    // Both outputs are checked against the formula and not just against each other, so an error
    // common to both renders is found as well.
    expectSeededOutput<uchar>(*input, *stripOutput, 31);
    expectSeededOutput<uchar>(*input, *windowOutput, 31);
    EXPECT_TRUE(sameSamples(pooled, here));
}

} // namespace
} // namespace lustrane::test
